/*
 * Each table is wrapped in a holder that destroys it when the last reference goes, so dropping an
 * id frees the table, while taking it first empties the holder.
 */
#include "formula/runtime/result_table.h"

#include <memory>

#include "platform/win/handle_table.h"

namespace qor_formula {

namespace {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

// The table of an id; destroyed with the holder unless taken.
struct TableHolder {
  explicit TableHolder(table_t* table) : table(table) {}
  ~TableHolder() { table_destory(table); }
  table_t* table;
};

}  // namespace

uint32_t PostResultTable(table_t* table) {
  if (!table) return 0;
  return HandleTable::Instance().Add(HandleKind::kTable, std::make_shared<TableHolder>(table));
}

table_t* TakeResultTable(uint32_t id) {
  std::shared_ptr<void> found = HandleTable::Instance().Lookup(id, HandleKind::kTable, "TakeResultTable");
  // When two callers look up one id, only the one whose Release succeeds gets the table; found
  // keeps the holder alive past the release.
  if (!found || !HandleTable::Instance().Release(id, HandleKind::kTable)) return nullptr;
  auto* holder = static_cast<TableHolder*>(found.get());
  table_t* table = holder->table;
  holder->table = nullptr;
  return table;
}

bool DropResultTable(uint32_t id) { return HandleTable::Instance().Release(id, HandleKind::kTable); }

}  // namespace qor_formula
