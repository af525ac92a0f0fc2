// The memory of answer commands (CallbackCmd), kept for the next answer when
// one is deleted. A command is made on the kernel command thread and deleted
// on the executor's (or a window's) thread; through malloc every answer would
// cost the making thread a refill from its arena and the deleting thread
// that arena's lock, which the two fight over on a stream of answers. Freed
// blocks go onto one shared stack (any thread); a thread that makes commands
// takes the whole stack at once into a list of its own and serves itself
// from that, so no block is popped one by one from the shared stack and
// none can be handed out twice.
//
// Bound: at most kSpareCommandBlocks blocks are kept (shared stack and own
// lists together); past that a freed block goes back to malloc, as a
// thread's own list does when the thread ends. Kept blocks are poisoned
// under ASan, so a use after delete is still caught.
#pragma once

#include <cstddef>

namespace feedhub {

constexpr size_t kSpareCommandBlocks = 4096;

// A block of the command's size; throws std::bad_alloc as operator new does.
void* TakeCommandBlock();
// Gives back a block from TakeCommandBlock; null is ignored.
void GiveCommandBlock(void* block);

// For tests: the blocks kept now.
size_t SpareCommandBlocksForTest();

}  // namespace feedhub
