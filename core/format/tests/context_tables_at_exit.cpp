// The format context still holding base tables with nested tables when the
// process exits, filled through libqor_core.so as a view would and left
// there. The context goes with the library's statics at exit and frees its
// tables then; run under ASan, that must read no freed memory.
#include <cstdio>

#include "base/table/table.h"
#include "core/format/format_context.h"

int main() {
  // Made before the program's first table, as a view's first use may be.
  qor_core::CFormatContext* context = qor_core::CFormatContext::GetInstance();
  table_t* info = table_create("code:s;board:t", 1, "objinfo");
  table_set_str(info, 0, 0, "600000.SH", 1);
  table_t* board = table_create("name:s;rank:i", 1, "");
  table_set_str(board, 0, 0, "bank", 1);
  table_set_table_raw(info, 0, 1, board);
  context->SetTable(0, "600000.SH", info);
  context->SetTable(1, "SH", info);
  table_destory(info);
  table_t* kept = nullptr;
  if (!context->GetTable(&kept, 0, "600000.SH") || !table_get_table(kept, 0, 1)) {
    std::fprintf(stderr, "the context kept no nested table\n");
    return 1;
  }
  return 0;
}
