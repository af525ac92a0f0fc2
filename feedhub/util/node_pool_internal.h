// A pool of map nodes: blocks of the one size its map's nodes have, kept for
// reuse once released (any other size goes to the heap), so that a map whose
// entries come and go takes no trip through the heap per entry. Give each
// map its own pool, made before the map and gone after it. Not locked: used
// by one thread at a time (the map owner's lock or thread); the blocks go
// back to the heap with the pool.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace datamodule_util {

class NodePool final : public std::pmr::memory_resource {
 public:
  NodePool() = default;
  ~NodePool() override;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* block, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
  bool Pooled(size_t bytes, size_t alignment) const {
    return bytes == block_bytes_ && alignment <= alignof(std::max_align_t);
  }

  size_t block_bytes_ = 0;  // the size of the first block asked for
  FreeBlock* free_ = nullptr;
};

}  // namespace datamodule_util
