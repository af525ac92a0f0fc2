/*
 * Tracks each malloc'd block in a map from its address to its count, so a pointer is looked up,
 * not read, before the pool acts on it. Allocate enters a block with count 1, AddRef and Release
 * change the count under lock_, and the entry goes together with the block. BlockRef hands its
 * reference back through the process-wide pool, and a move carries that duty to the new holder.
 */
#include "feedhub/util/block_pool_internal.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "base/runtime/lazy_singleton.h"

namespace datamodule_util {

namespace {
qor_base::LazySingleton<SharedBlockPool> g_pool;
}  // namespace

SharedBlockPool* SharedBlockPool::GetInstance() { return g_pool.Get(); }

SharedBlockPool::~SharedBlockPool() {
  for (auto& held : refs_) std::free(held.first);
}

void* SharedBlockPool::Allocate(size_t size) {
  // Size 0 asks for one byte, so a null result can only mean that memory ran out.
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  std::lock_guard<std::mutex> hold(lock_);
  // A block without an entry could never be released, so a failed insertion frees it here.
  try {
    refs_.emplace(block, 1);
  } catch (...) {
    std::free(block);
    throw;
  }
  return block;
}

bool SharedBlockPool::AddRef(void* block) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = refs_.find(block);
  if (it == refs_.end()) return false;
  ++it->second;
  return true;
}

bool SharedBlockPool::Release(void* block) {
  if (!block) return false;
  std::lock_guard<std::mutex> hold(lock_);
  auto it = refs_.find(block);
  if (it == refs_.end()) return false;
  if (--it->second > 0) return true;
  // The entry must go before the lock opens: malloc runs outside the lock and may return this
  // address again, and emplace would then keep a stale entry.
  refs_.erase(it);
  std::free(block);
  return true;
}

int32_t SharedBlockPool::RefCount(void* block) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = refs_.find(block);
  return it == refs_.end() ? 0 : it->second;
}

BlockRef::BlockRef(BlockRef&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      owned_(std::exchange(other.owned_, false)),
      shared_(std::move(other.shared_)) {}

BlockRef& BlockRef::operator=(BlockRef&& other) noexcept {
  if (this != &other) {
    // Gives up the block held so far before block_ is overwritten; the self-test above keeps an
    // object from releasing what it is about to keep.
    Release();
    block_ = std::exchange(other.block_, nullptr);
    owned_ = std::exchange(other.owned_, false);
    shared_ = std::move(other.shared_);
  }
  return *this;
}

void BlockRef::Release() {
  if (!owned_ || shared_ || !block_) return;
  SharedBlockPool::GetInstance()->Release(block_);
  block_ = nullptr;
  owned_ = false;
}

}  // namespace datamodule_util
