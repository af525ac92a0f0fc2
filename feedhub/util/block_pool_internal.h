// Reference-counted data blocks for cache entries: the process-wide pool
// hands out blocks with one reference, adds references and frees a block
// with its last one; BlockRef is the field that holds one, either a pool
// block it may own or a shared pointer used instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace datamodule_util {

class SharedBlockPool {
 public:
  // Made on first use, destroyed at exit. Any thread.
  static SharedBlockPool* GetInstance();

  SharedBlockPool() = default;
  ~SharedBlockPool();
  SharedBlockPool(const SharedBlockPool&) = delete;
  SharedBlockPool& operator=(const SharedBlockPool&) = delete;

  // A block of `size` bytes with one reference; std::bad_alloc when memory
  // runs out.
  void* Allocate(size_t size);
  // One more reference to a pool block; false for null or a block the pool
  // did not hand out.
  bool AddRef(void* block);
  // Drops one reference and frees the block with its last one: true. False
  // for null and for a block the pool does not hold (freeing it would free
  // memory that is not the pool's, or free a block twice).
  bool Release(void* block);
  // The references held on a block; 0 when the pool does not hold it.
  int32_t RefCount(void* block);

 private:
  std::mutex lock_;
  std::map<void*, int32_t> refs_;
};

// Either a pool block (owned or borrowed) or a shared pointer in its place.
// Move-only: the holder that owns a block releases it once.
class BlockRef {
 public:
  BlockRef() = default;
  BlockRef(void* block, bool owned) : block_(block), owned_(owned) {}
  explicit BlockRef(std::shared_ptr<void> shared) : shared_(std::move(shared)) {}
  ~BlockRef() { Release(); }
  BlockRef(BlockRef&& other) noexcept;
  BlockRef& operator=(BlockRef&& other) noexcept;
  BlockRef(const BlockRef&) = delete;
  BlockRef& operator=(const BlockRef&) = delete;

  void* get() const { return shared_ ? shared_.get() : block_; }
  bool owned() const { return owned_; }
  // Releases an owned pool block (not when a shared pointer is held) and
  // clears the pointer.
  void Release();

 private:
  void* block_ = nullptr;
  bool owned_ = false;
  std::shared_ptr<void> shared_;
};

}  // namespace datamodule_util
