// The memory of feedhub's tables. An answer's table is made on the kernel
// command thread and destroyed on the callback executor's (or a window's)
// thread once its callback has run; through the plain heap every answer
// would cost the two threads a fight over the making thread's arena lock.
// FeedHubInitialize sets the table library's allocator hook to
// qor_base::TakeBytes and GiveBytes (base/runtime/spare_blocks.h), whose
// blocks go round between the threads, each size class within its bound.
//
// The hook's blocks are the plain heap's (the table library's plain heap is
// malloc and free), so a table made before the hook was set may be freed
// through it, and one made through it after the hook is gone: setting it
// while tables exist is safe, and the hook stays set for the process's life.
#pragma once

namespace feedhub {

// Any thread; idempotent.
void UseSpareTableMemory();

}  // namespace feedhub
