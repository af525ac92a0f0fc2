// Thread ids and the hook by which the message layer learns that a thread is
// starting or ending. Not part of the interface.
#pragma once

#include "platform/win/types.h"

namespace win {
namespace detail {

DWORD NextThreadId();
// Gives the calling thread an id made earlier by NextThreadId.
void AdoptThreadId(DWORD id);

}  // namespace detail
}  // namespace win
