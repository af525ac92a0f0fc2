// The memory of answer commands (CallbackCmd), kept for the next answer when
// one is deleted. A command is made on the kernel command thread and deleted
// on the executor's (or a window's) thread; the blocks go round through a
// qor_base::SpareBlocks (base/runtime/spare_blocks.h), which says how.
//
// Bound: at most kSpareCommandBlocks blocks are kept, beside the few a
// deleting thread holds to hand on; past that a freed block goes back to
// malloc, as a thread's own lists do when the thread ends. Kept blocks are
// poisoned under ASan, so a use after delete is still caught.
#pragma once

#include <cstddef>

namespace feedhub {

constexpr size_t kSpareCommandBlocks = 4096;

// A block of the command's size; throws std::bad_alloc as operator new does.
void* TakeCommandBlock();
// Gives back a block from TakeCommandBlock; null is ignored.
void GiveCommandBlock(void* block);

// For tests: the blocks kept now, on the shared stack and in the making
// threads' lists.
size_t SpareCommandBlocksForTest();

}  // namespace feedhub
