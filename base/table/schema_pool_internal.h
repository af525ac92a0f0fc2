// The process-wide pool of parsed schemas, shared by every table of one text.
#pragma once

#include <string_view>

#include "base/table/schema_internal.h"

namespace qor_base {

namespace TableSchemaPool {
// The schema of exactly that text, parsed on first use.
const TableSchema* Get(std::string_view text);
// Destroys every pooled schema; only while no table exists.
void Clean();
}  // namespace TableSchemaPool

}  // namespace qor_base
