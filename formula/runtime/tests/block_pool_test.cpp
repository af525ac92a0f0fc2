// The thread's pool of memory blocks: reuse by size, its bound per size, its
// release (by call, with an environment, at the end of a thread), and fresh
// blocks whose pages are all resident.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "formula/runtime/block_pool_internal.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {
namespace {

// Slots of a block whose bytes reach the mapped size.
constexpr int kMappedSlots = static_cast<int>(kMapBytes / 8);

class BlockPool : public ::testing::Test {
 protected:
  void SetUp() override { ReleasePooledBlocks(); }
  void TearDown() override { ReleasePooledBlocks(); }
};

// The share of the pages under [data, data + bytes) that are resident.
double ResidentShare(const void* data, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(data) / page * page;
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) / page * page;
  std::vector<unsigned char> in((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return -1;
  size_t resident = 0;
  for (unsigned char c : in) resident += c & 1;
  return static_cast<double>(resident) / static_cast<double>(in.size());
}

TEST_F(BlockPool, GivesBackTheLastBlockOfTheSameSizeOnly) {
  MemBlock* first = TakeBlock(1000);
  ASSERT_NE(first, nullptr);
  DeleteMemBlock(first);
  EXPECT_GT(PooledBytes(), 8u * 1000);
  MemBlock* other = TakeBlock(1001);
  EXPECT_NE(other, first);
  MemBlock* again = TakeBlock(1000);
  EXPECT_EQ(again, first);
  EXPECT_EQ(BlockReferences(again), 1);
  EXPECT_EQ(PooledBytes(), 0u);
  DeleteMemBlock(other);
  DeleteMemBlock(again);
}

TEST_F(BlockPool, KeepsAtMostItsBlocksOfOneSize) {
  std::vector<MemBlock*> blocks;
  for (int i = 0; i < kPoolBlocksPerSize + 5; ++i) blocks.push_back(TakeBlock(300));
  DeleteMemBlock(blocks[0]);
  const size_t one = PooledBytes();
  for (size_t i = 1; i < blocks.size(); ++i) DeleteMemBlock(blocks[i]);
  EXPECT_EQ(PooledBytes(), one * kPoolBlocksPerSize);
  // Another size still has room.
  DeleteMemBlock(TakeBlock(301));
  EXPECT_GT(PooledBytes(), one * kPoolBlocksPerSize);
}

TEST_F(BlockPool, EmptiesWhenAskedAndWithAnEnvironment) {
  DeleteMemBlock(TakeBlock(kMappedSlots));
  DeleteMemBlock(TakeBlock(50));
  EXPECT_GT(PooledBytes(), kMapBytes);
  ReleasePooledBlocks();
  EXPECT_EQ(PooledBytes(), 0u);

  Environment* env = Environment::NewInstace();
  DeleteMemBlock(TakeBlock(50));
  EXPECT_GT(PooledBytes(), 0u);
  env->Release();
  EXPECT_EQ(PooledBytes(), 0u);
}

TEST_F(BlockPool, ThreadEndFreesItsMappedBlocks) {
  const size_t before = MappedBlockBytes();
  size_t pooled = 0, mapped = 0;
  std::thread([&] {
    DeleteMemBlock(TakeBlock(kMappedSlots * 3));
    pooled = PooledBytes();
    mapped = MappedBlockBytes();
  }).join();
  EXPECT_GE(pooled, 3 * kMapBytes);
  EXPECT_GE(mapped, before + 3 * kMapBytes);
  EXPECT_EQ(MappedBlockBytes(), before);
}

// A fresh block is resident throughout, so a pass that fills more of a
// pooled block than the pass before it does not grow the process.
TEST_F(BlockPool, FreshBlocksAreResidentAndWhole) {
  for (int slots : {200000, kMappedSlots, kMappedSlots * 2 + 3}) {
    SCOPED_TRACE(slots);
    const size_t mapped = MappedBlockBytes();
    MemBlock* block = TakeBlock(slots);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->data) % 64, 0u);
    if (slots >= kMappedSlots) {
      EXPECT_GT(MappedBlockBytes(), mapped);
    }
    EXPECT_EQ(ResidentShare(block->data, 8u * static_cast<size_t>(slots)), 1.0);
    block->type = kBlockDouble;
    block->count = slots;
    for (int i = 0; i < slots; ++i) block->data[i] = i;
    EXPECT_EQ(block->data[slots - 1], slots - 1);
    DeleteMemBlock(block);
  }
  ReleasePooledBlocks();
}

}  // namespace
}  // namespace qor_formula
