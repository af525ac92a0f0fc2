// Tables with nested tables held by statics of a module above libqor_base.so
// until the process exits: one made while the program loads, one on first
// use before the program's first table, and one freed by a module teardown.
// Each is freed at exit after the table library has made its own statics,
// and so before they go; freeing them reads their schemas. Run under ASan, a
// schema freed first fails the exit.
#include <cstdio>
#include <string>

#include "base/table/table.h"

namespace {

// A static with a destructor ahead of the teardown header, as any header may
// hold one: the compiler has declared __dso_handle by then, and the header's
// declaration must agree with it.
const std::string& Label() {
  static const std::string label = "inner";
  return label;
}

}  // namespace

#include "base/runtime/module_teardown.h"

namespace {

// A table of two rows, each holding a nested table of one text row.
table_t* MakeNested(const char* name) {
  table_t* outer = table_create("code:s;bars:t", 2, name);
  for (int r = 0; r < 2; ++r) {
    table_t* inner = table_create("time:i;label:s", 1, Label().c_str());
    table_set_int(inner, 0, 0, 1700000000 + r);
    table_set_str(inner, 0, 1, "bar", 1);
    table_set_table_raw(outer, r, 1, inner);
    table_set_str(outer, r, 0, "600000.SH", 1);
  }
  return outer;
}

struct Holder {
  table_t* table = nullptr;
  ~Holder() { table_destory(table); }
};

Holder g_at_load;

Holder& OnFirstUse() {
  static Holder holder;
  return holder;
}

void FreeTable(void* table) { table_destory(static_cast<table_t*>(table)); }

}  // namespace

int main() {
  Holder& first_use = OnFirstUse();
  g_at_load.table = MakeNested("at_load");
  first_use.table = MakeNested("first_use");
  qor_base::RegisterModuleTeardown(&FreeTable, MakeNested("teardown"));
  if (table_rows(table_get_table(first_use.table, 1, 1)) != 1) {
    std::fprintf(stderr, "the nested table is missing\n");
    return 1;
  }
  return 0;
}
