// The allocator hook: table heads with their first cell block, cell blocks,
// own rows, strings and binary blocks.
#pragma once

#include <cstddef>
#include <memory>

namespace qor_base {

// Throws std::bad_alloc when the hook (or the plain heap) has no memory; no
// export lets it out (guard_internal.h).
void* TableAlloc(size_t bytes);
void TableFree(void* block);
// A NUL-terminated copy of n bytes through the hook.
char* TableStrCopy(const char* text, size_t n);

// A block of the hook that is freed unless it is given up.
struct TableBlockFree {
  void operator()(void* block) const { TableFree(block); }
};
template <typename T>
using TableBlock = std::unique_ptr<T, TableBlockFree>;

}  // namespace qor_base
