// The call tables the simulator knows, and their check.
#include <set>

#include "sim/browser/call_table.h"
#include "sim/browser/tables/tables_internal.h"

namespace sim_browser {

bool IsOut(ArgKind kind) {
  switch (kind) {
    case ArgKind::kOutUtf16:
    case ArgKind::kOutUtf8:
    case ArgKind::kOutInt32:
    case ArgKind::kOutBool:
    case ArgKind::kOutVariant: return true;
    // Whatever is not listed counts as an input. A new out kind must be added above, or
    // InvokeComponent would take a page argument for it.
    default: return false;
  }
}

const char* KindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::kInUtf16: return "in AString";
    case ArgKind::kOutUtf16: return "out AString";
    case ArgKind::kInUtf8: return "in AUTF8String";
    case ArgKind::kOutUtf8: return "out AUTF8String";
    case ArgKind::kInText: return "in string";
    case ArgKind::kInInt32: return "in long";
    case ArgKind::kOutInt32: return "out long";
    case ArgKind::kInBool: return "in boolean";
    case ArgKind::kOutBool: return "out boolean";
    case ArgKind::kInCallback: return "in callback";
    case ArgKind::kOutVariant: return "out variant";
  }
  // Reached only by a value outside the enum; without a default case the compiler can warn about a
  // kind that has no name.
  return "?";
}

const Operation* InterfaceTable::Find(const std::string& operation) const {
  for (const Operation& op : operations)
    if (op.name == operation) return &op;
  return nullptr;
}

// Stops at the first problem, in table order.
std::string CheckTable(const InterfaceTable& table) {
  std::set<std::string> names;
  std::set<int> slots;
  for (const Operation& op : table.operations) {
    std::string where = table.name + "::" + op.name;
    // Tested before the comparison below, which would otherwise name slot -1 as the header's.
    if (op.header_slot < 0) return where + " is not virtual";
    if (op.slot != op.header_slot)
      return where + " is in slot " + std::to_string(op.header_slot) + " of the header, not " +
             std::to_string(op.slot);
    // Slots 0 to 2 are QueryInterface, AddRef and Release, so an interface's own operations start
    // at 3.
    if (op.slot < 3) return where + " is one of nsISupports' slots";
    if (!names.insert(op.name).second) return where + " is listed twice";
    if (!slots.insert(op.slot).second) return where + " shares its slot";
  }
  return "";
}

const std::vector<InterfaceTable>& InterfaceTables() {
  // Built on the first call and kept until the process ends, so the table pointers that component
  // objects keep stay valid.
  static const std::vector<InterfaceTable>* tables = new std::vector<InterfaceTable>{
      SupportsTable(),
      RunnableTable(),
      TestComponentTable(),
      WatchlistPortTable(),
  };
  return *tables;
}

const InterfaceTable* FindInterfaceTable(const std::string& name) {
  for (const InterfaceTable& table : InterfaceTables())
    if (table.name == name) return &table;
  return nullptr;
}

}  // namespace sim_browser
