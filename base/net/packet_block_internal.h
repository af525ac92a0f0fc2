// The block of one received packet or websocket message, which the event
// thread fills and the delivery thread frees once its callback has run: from
// qor_base::TakeBytes (base/runtime/spare_blocks.h), so that on a stream
// the blocks go round between the two threads instead of through the heap's
// locks. Null when the heap has no memory.
#pragma once

#include <cstddef>
#include <memory>

#include "base/runtime/spare_blocks.h"

namespace qor_base {

// Gives a block back with the size it was taken for, so that freeing it
// needs no look at the heap's own record in front of the block.
struct PacketBlockFree {
  size_t bytes = 0;
  void operator()(char* block) const { GiveBytes(block, bytes); }
};

using PacketBlock = std::unique_ptr<char[], PacketBlockFree>;

inline PacketBlock NewPacketBlock(size_t bytes) {
  if (!bytes) bytes = 1;
  return PacketBlock(static_cast<char*>(TakeBytes(bytes)), PacketBlockFree{bytes});
}

}  // namespace qor_base
