// The node a posted closure travels in through a TaskThread's queue, and the
// spare nodes waiting to be used again. A node made on the posting thread and
// freed on the task thread, once per closure, cost more than all the rest of a
// post and its run; so each thread keeps a few spare nodes of its own, taken
// and given back without a lock, and trades them a batch at a time with one
// store for the process. Not part of the interface.
#pragma once

#include <functional>

namespace qor_base {
namespace detail {

struct PostedClosure {
  std::function<void()> fn;
  PostedClosure* next = nullptr;  // while spare
};

// A node holding fn: one of the calling thread's spares when it has one.
PostedClosure* NewPostedClosure(std::function<void()>&& fn);
// Destroys the node's closure and keeps the node as a spare of the calling thread.
void FreePostedClosure(PostedClosure* node);

}  // namespace detail
}  // namespace qor_base
