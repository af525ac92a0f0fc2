/*
 * Gathers the errors of one answer as rows of a single table, reached through the caller's pointer
 * so that the first call can create it and later calls extend it.
 */
#include "feedhub/response/exception_table_internal.h"

namespace feedhub {

void AppendException(table_t** table, const char* service, const char* parameter, const char* info) {
  if (!table) return;
  if (!*table) *table = table_create("service:s;parameter:s;info:s;level:s", 0, "Exception Table");
  int row = table_append(*table);
  table_set_str(*table, row, 0, service, 1);
  table_set_str(*table, row, 1, parameter, 1);
  table_set_str(*table, row, 2, info, 1);
  table_set_str(*table, row, 3, "警告", 1);
}

}  // namespace feedhub
