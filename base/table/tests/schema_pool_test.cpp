// The schema pool from many threads: one schema per text, shared by every
// table alive, and released when no table (nor a thread's cache) uses it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/table/schema_pool_internal.h"
#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;
using qor_base::TableSchemaPool::SizeForTest;

// A table buffer as a peer sends it, of one int column named by n.
Bytes BufferNamed(int n) {
  Table t = Make(("c" + std::to_string(n) + ":i").c_str(), 1);
  table_set_int(t.get(), 0, 0, n);
  return ToBuff(t.get());
}

// Five texts over a cache of four, so schemas leave the caches and come
// back while other threads hold them.
TEST(SchemaPool, ThreadsShareOneSchemaPerTextAmongTheTablesAlive) {
  constexpr int kThreads = 8, kEach = 50;
  std::vector<Table> tables(kThreads * kEach);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < kEach; ++k) {
        std::string schema = "v:i;n" + std::to_string(k % 5) + ":s";
        Table t = Make(schema.c_str(), 2);
        table_set_str(t.get(), 1, 1, "x", 1);
        // Made and dropped on every thread meanwhile.
        Make(schema.c_str(), 1);
        tables[static_cast<size_t>(i * kEach + k)] = std::move(t);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(table_schema(tables[i].get()), table_schema(tables[i % kEach].get())) << i;
    EXPECT_STREQ(table_get_str(tables[i].get(), 1, 1), "x");
  }
}

// Answers with distinct schemas, as a peer may send them: the pool holds
// the schemas of the tables alive and at most this thread's few cached
// ones, not one for every text ever read.
TEST(SchemaPool, SchemasGoWithTheLastTableThatUsesThem) {
  const size_t before = SizeForTest();
  for (int n = 0; n < 20000; ++n) {
    Table t = FromBuff(BufferNamed(n));
    ASSERT_TRUE(t);
    ASSERT_EQ(table_get_int(t.get(), 0, 0), n);
  }
  EXPECT_LE(SizeForTest(), before + 8);

  std::vector<Table> alive;
  for (int n = 0; n < 100; ++n) alive.push_back(FromBuff(BufferNamed(100000 + n)));
  EXPECT_GE(SizeForTest(), 100u);
  // Shared while alive: a second table of a text finds the first one's schema.
  Table again = FromBuff(BufferNamed(100000));
  EXPECT_EQ(table_schema(again.get()), table_schema(alive[0].get()));
  alive.clear();
  again.reset();
  EXPECT_LE(SizeForTest(), before + 8);
}

// Cached answers are copied on one thread and freed on another, each thread
// counting the schema through its own cache: the schema stays while any copy
// lives and goes when both threads end, many copies past what a cache stocks.
TEST(SchemaPool, TablesCopiedOnOneThreadAndFreedOnAnotherCountTheirSchema) {
  constexpr int kCopies = 2000;
  const size_t before = SizeForTest();
  std::mutex lock;
  std::condition_variable ready;
  std::deque<table_t*> handed;
  bool done = false;
  std::thread copier([&] {
    Table kept = Make("handed:i;sub:t;text:s", 1, "kept");
    Table sub = Make("handed_sub:i", 1);
    table_set_table(kept.get(), 0, 1, sub.get(), 1);
    table_set_str(kept.get(), 0, 2, "x", 1);
    for (int n = 0; n < kCopies; ++n) {
      table_set_int(kept.get(), 0, 0, n);
      table_t* copy = table_clone(kept.get());
      std::lock_guard<std::mutex> hold(lock);
      handed.push_back(copy);
      ready.notify_one();
    }
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    ready.notify_one();
  });
  int freed = 0;
  std::thread freer([&] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      ready.wait(hold, [&] { return done || !handed.empty(); });
      if (handed.empty()) return;
      Table copy(handed.front());
      handed.pop_front();
      hold.unlock();
      EXPECT_STREQ(table_schema(copy.get()), "handed:i;sub:t;text:s");
      EXPECT_EQ(table_get_int(copy.get(), 0, 0), freed);
      EXPECT_STREQ(table_schema(table_get_table(copy.get(), 0, 1)), "handed_sub:i");
      EXPECT_STREQ(table_get_str(copy.get(), 0, 2), "x");
      ++freed;
      copy.reset();
      hold.lock();
    }
  });
  copier.join();
  freer.join();
  EXPECT_EQ(freed, kCopies);
  EXPECT_EQ(SizeForTest(), before);

  // One copy outlives both threads: its schemas stay until it goes.
  table_t* last = nullptr;
  std::thread([&] {
    Table kept = Make("handed:i;sub:t;text:s", 1, "kept");
    last = table_clone(kept.get());
  }).join();
  EXPECT_EQ(SizeForTest(), before + 1);
  std::thread([&] { table_destory(last); }).join();
  EXPECT_EQ(SizeForTest(), before);
}

// A schema a thread cached goes when the thread ends.
TEST(SchemaPool, AThreadsCacheLetsGoWhenItEnds) {
  const size_t before = SizeForTest();
  std::thread([] {
    for (int n = 0; n < 4; ++n) Make(("ended" + std::to_string(n) + ":i").c_str(), 1);
  }).join();
  EXPECT_EQ(SizeForTest(), before);
}

TEST(SchemaPool, CleanStartsAfresh) {
  {
    Table t = Make("clean:i", 1);
  }
  table_clean_schema_pool();
  Table again = Make("clean:i", 1);
  EXPECT_STREQ(table_schema(again.get()), "clean:i");
}

}  // namespace
