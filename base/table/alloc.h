// The allocator hook: cell blocks, own rows, strings and binary blocks.
#pragma once

#include <cstddef>

namespace qor_base {

void* TableAlloc(size_t bytes);
void TableFree(void* block);
// A NUL-terminated copy of n bytes through the hook.
char* TableStrCopy(const char* text, size_t n);

}  // namespace qor_base
