// The table library's plain heap (what allocates the blocks an allocator
// hook would, while none is set) is malloc's until a library whose tables
// are made on one thread and destroyed on another asks for the spare heap
// blocks of base/runtime/spare_blocks.h: then those blocks go round between
// the threads, each size class within its bound, instead of costing the two
// threads a fight over the making thread's arena lock. A hook set with
// table_set_alloctor still comes first. The spare blocks are malloc's, so a
// table made before the call may be destroyed after it.
#pragma once

#include "qor_base_export.h"

namespace qor_base {

// Any thread, at any time; stays for the process's life.
QOR_BASE_API void TableUseSpareBlocks();

}  // namespace qor_base
