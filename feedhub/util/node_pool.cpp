/*
 * Recycles blocks of one size through a free list whose links are stored inside the released
 * blocks, so keeping them costs no extra memory. Allocation pops the list's head and release
 * pushes onto it.
 */
#include "feedhub/util/node_pool_internal.h"

#include <new>

namespace datamodule_util {

NodePool::~NodePool() {
  while (FreeBlock* block = free_) {
    free_ = block->next;
    ::operator delete(block);
  }
}

void* NodePool::do_allocate(size_t bytes, size_t alignment) {
  // A block too small to hold the link doesn't set the pooled size.
  if (block_bytes_ == 0 && bytes >= sizeof(FreeBlock)) block_bytes_ = bytes;
  if (!Pooled(bytes, alignment)) return ::operator new(bytes, std::align_val_t(alignment));
  if (FreeBlock* block = free_) {
    free_ = block->next;
    return block;
  }
  return ::operator new(bytes);
}

void NodePool::do_deallocate(void* block, size_t bytes, size_t alignment) {
  if (!Pooled(bytes, alignment)) {
    ::operator delete(block, std::align_val_t(alignment));
    return;
  }
  free_ = new (block) FreeBlock{free_};
}

}  // namespace datamodule_util
