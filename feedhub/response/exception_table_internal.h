// The table of an error answer: schema "service:s;parameter:s;info:s;level:s",
// name "Exception Table", one row per error with the level "警告".
#pragma once

#include "base/table/table.h"

namespace feedhub {

// Appends one error row to *table, making the table first when *table is
// null. service is the request's service, parameter the request text and
// info the error text; a null text leaves its cell without one.
void AppendException(table_t** table, const char* service, const char* parameter, const char* info);

}  // namespace feedhub
