// The block of one received packet or websocket message, which the event
// thread fills and the delivery thread frees once its callback has run: from
// qor_base::TakeBytes (base/runtime/spare_blocks.h), so that on a stream
// the blocks go round between the two threads instead of through the heap's
// locks. Null when the heap has no memory.
#pragma once

#include <cstddef>
#include <memory>

#include "base/net/bounds_internal.h"
#include "base/runtime/spare_blocks.h"

namespace qor_base {

// The blocks of a paused connection's queue come back while it is paused and
// are taken again when it resumes: a class that keeps less sends each of them
// to the heap and back.
static_assert(kSpareBytesPerClass >= kMostUndeliveredInput,
              "a size class keeps a connection's undelivered input");

using PacketBlock = std::unique_ptr<char[], GiveBytesFree>;

inline PacketBlock NewPacketBlock(size_t bytes) {
  return PacketBlock(static_cast<char*>(TakeBytes(bytes ? bytes : 1)));
}

}  // namespace qor_base
