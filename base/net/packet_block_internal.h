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

using PacketBlock = std::unique_ptr<char[], GiveBytesFree>;

inline PacketBlock NewPacketBlock(size_t bytes) {
  return PacketBlock(static_cast<char*>(TakeBytes(bytes ? bytes : 1)));
}

}  // namespace qor_base
