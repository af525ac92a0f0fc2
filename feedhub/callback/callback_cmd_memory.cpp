/*
 * Gives CallbackCmd's operator new and delete their memory from one pool shared by all threads,
 * which is made on first use and never destroyed, so threads that end late can still use it.
 */
#include "feedhub/callback/callback_cmd_memory_internal.h"

#include <new>

#include "base/runtime/spare_blocks.h"
#include "feedhub/callback/callback_cmd_internal.h"

namespace feedhub {

namespace {

qor_base::SpareBlocks& Blocks() {
  static auto* blocks = new qor_base::SpareBlocks(sizeof(CallbackCmd), kSpareCommandBlocks);
  return *blocks;
}

}  // namespace

void* TakeCommandBlock() {
  void* block = Blocks().Take();
  if (!block) throw std::bad_alloc();
  return block;
}

void GiveCommandBlock(void* block) { Blocks().Give(block); }

size_t SpareCommandBlocksForTest() { return Blocks().kept(); }

}  // namespace feedhub
