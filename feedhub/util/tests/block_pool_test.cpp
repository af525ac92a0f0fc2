/*
 * Checks reference counting through the counts the process-wide pool reports and the calls it
 * refuses. The first test drives the pool directly; the second puts BlockRef holders in inner
 * scopes and reads the count after each scope, so releases made by destructors are seen too.
 */
#include "feedhub/util/block_pool_internal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using datamodule_util::BlockRef;
using datamodule_util::SharedBlockPool;

TEST(SharedBlockPool, CountsReferencesAndFreesWithTheLast) {
  SharedBlockPool* pool = SharedBlockPool::GetInstance();
  void* block = pool->Allocate(64);
  EXPECT_EQ(pool->RefCount(block), 1);
  EXPECT_TRUE(pool->AddRef(block));
  EXPECT_TRUE(pool->Release(block));
  EXPECT_EQ(pool->RefCount(block), 1);
  EXPECT_TRUE(pool->Release(block));
  // The freed address serves only as a map key here; a pool allocation before these checks could
  // reuse it and make them fail.
  EXPECT_EQ(pool->RefCount(block), 0);
  // Released blocks and foreign ones are refused, never freed again.
  EXPECT_FALSE(pool->Release(block));
  EXPECT_FALSE(pool->AddRef(block));
  int foreign = 0;
  EXPECT_FALSE(pool->Release(&foreign));
  EXPECT_FALSE(pool->Release(nullptr));
}

TEST(BlockRef, ReleasesOnlyABlockItOwnsAndNeverOneBehindASharedPointer) {
  SharedBlockPool* pool = SharedBlockPool::GetInstance();
  void* block = pool->Allocate(16);
  // The second reference outlasts the owner below, so the count can be followed from 2 to 1 to 0.
  pool->AddRef(block);
  {
    BlockRef borrowed(block, false);
    borrowed.Release();
    EXPECT_EQ(borrowed.get(), block);
  }
  EXPECT_EQ(pool->RefCount(block), 2);
  {
    BlockRef owner(block, true);
    BlockRef moved(std::move(owner));
    // The moved-from holder may be read because the move constructor leaves null in it.
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(moved.get(), block);
  }  // one release, by the holder it moved to
  EXPECT_EQ(pool->RefCount(block), 1);
  BlockRef last(block, true);
  // Clears the ownership flag as well, so the destructor at the end of the test releases nothing
  // more.
  last.Release();
  EXPECT_EQ(last.get(), nullptr);
  EXPECT_EQ(pool->RefCount(block), 0);

  auto shared = std::make_shared<int>(5);
  {
    BlockRef held{std::shared_ptr<void>(shared)};
    EXPECT_EQ(held.get(), shared.get());
    held.Release();
    // Release leaves a shared pointer in place; only the end of the scope drops it and brings
    // use_count back to 1.
    EXPECT_EQ(held.get(), shared.get());
  }
  EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
