/*
 * Checks a table that hands out integer ids for shared objects, each filed under a kind. The first
 * cases run on one thread with a table of their own: an id answers only for its kind, a released
 * id stays unknown however many adds follow, and a failed Lookup writes a line to the debug
 * output. The last two cases run several threads against one table, first with owning pointers
 * from Get, then with raw pointers from PeekAs.
 */
#include "platform/win/handle_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/debug_output.h"

namespace {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

TEST(HandleTable, IdsNameTheirKindAndDieOnRelease) {
  HandleTable table;
  auto text = std::make_shared<std::string>("abc");
  qor_platform::HandleId id = table.Add(HandleKind::kString, text);
  ASSERT_NE(id, 0u);
  EXPECT_LT(id, 0x80000000u) << "fits a signed 32-bit int";
  EXPECT_EQ(table.KindOf(id), HandleKind::kString);
  EXPECT_EQ(*table.Get<std::string>(id, HandleKind::kString), "abc");
  EXPECT_EQ(table.Find(id, HandleKind::kCommand), nullptr) << "wrong kind";
  EXPECT_EQ(table.PeekAs<std::string>(id, HandleKind::kString), text.get());
  EXPECT_EQ(table.Peek(id, HandleKind::kCommand), nullptr) << "wrong kind";
  // One reference is text and the other is the table's. The pointer returned by Get above was a
  // temporary and ended with its statement.
  EXPECT_EQ(text.use_count(), 2) << "a peek takes no reference";
  // A release under the wrong kind must leave the entry alone, or the correct release on the next
  // line would fail.
  EXPECT_FALSE(table.Release(id, HandleKind::kTable));
  EXPECT_TRUE(table.Release(id, HandleKind::kString));
  EXPECT_FALSE(table.Release(id, HandleKind::kString));
  EXPECT_EQ(table.Find(id, HandleKind::kString), nullptr);
  EXPECT_EQ(table.Peek(id, HandleKind::kString), nullptr);
  EXPECT_EQ(table.KindOf(id), HandleKind::kNone);
  EXPECT_EQ(text.use_count(), 1) << "the table let go of its reference";
  // A null object and the kind kNone are both refused with id 0, so 0 can stand for no handle.
  EXPECT_EQ(table.Add(HandleKind::kString, nullptr), 0u);
  EXPECT_EQ(table.Add(HandleKind::kNone, text), 0u);
  for (qor_platform::HandleId bad : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    EXPECT_EQ(table.KindOf(bad), HandleKind::kNone);
}

TEST(HandleTable, StaleIdsStayUnknownWhenSlotsAreReused) {
  HandleTable table;
  std::vector<qor_platform::HandleId> released;
  for (int i = 0; i < 5000; ++i) {
    qor_platform::HandleId id = table.Add(HandleKind::kObject, std::make_shared<int>(i));
    if (i % 2 == 0) {
      table.Release(id, HandleKind::kObject);
      released.push_back(id);
    }
  }
  // These adds outnumber the 2500 entries freed above, so reused slots must give ids that differ
  // from the released ones.
  for (int i = 0; i < 5000; ++i) table.Add(HandleKind::kObject, std::make_shared<int>(i));
  for (qor_platform::HandleId id : released) EXPECT_FALSE(table.Contains(id, HandleKind::kObject)) << id;
  // The first loop leaves its 2500 odd entries and the second adds 5000, which makes 7500.
  EXPECT_EQ(table.Count(), 7500u);
}

TEST(HandleTable, LookupLogsUnknownIds) {
  qor_platform::DebugOutputCapture debug;
  HandleTable table;
  qor_platform::HandleId id = table.Add(HandleKind::kCommand, std::make_shared<int>(1));
  EXPECT_NE(table.Lookup(id, HandleKind::kCommand, "scheduler"), nullptr);
  // The table holds a single entry, so the next id is unknown. The text is compared whole, so the
  // successful lookup above must have logged nothing.
  EXPECT_EQ(table.Lookup(id + 1, HandleKind::kCommand, "scheduler"), nullptr);
  EXPECT_EQ(debug.Text(), "scheduler: unknown command id " + std::to_string(id + 1) + " ignored\n");
}

TEST(HandleTable, ThreadsAddFindAndReleaseTogether) {
  HandleTable& table = HandleTable::Instance();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // The value names both thread and turn: thread 3 at turn 7 stores 300007. As i stays below
        // 2000, no two threads share a value, and an object from another thread shows up as a
        // mismatch.
        qor_platform::HandleId id =
            table.Add(HandleKind::kCallback, std::make_shared<int>(t * 100000 + i));
        auto p = table.Get<int>(id, HandleKind::kCallback);
        if (!p || *p != t * 100000 + i) ++wrong;
        if (!table.Release(id, HandleKind::kCallback)) ++wrong;
        // Another thread may already have added an entry of the same kind, and the old id must not
        // match it.
        if (table.Contains(id, HandleKind::kCallback)) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A peek takes no lock: while another thread adds (growing the table well
// past its first block of entries) and releases, a peek of a published id
// finds its own object or nothing, and a released id is unknown at once.
TEST(HandleTable, PeeksRaceAddsAndReleases) {
  HandleTable table;
  constexpr int kObjects = 20000;
  // This vector keeps every int alive for the whole test. Release drops only the table's
  // reference, so the reader can still read through a raw pointer it peeked just before.
  std::vector<std::shared_ptr<int>> objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_shared<int>(i));
  // Index and id share one atomic so that the reader loads a matching pair. Object 3 with id 7 is
  // stored as 0x300000007; two separate atomics could pair a new id with an old index.
  std::atomic<uint64_t> published{0};  // object index << 32 | its id
  std::atomic<qor_platform::HandleId> released{0};
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::atomic<long> found{0};
  std::atomic<long> peeks{0};
  std::thread reader([&] {
    while (!done.load(std::memory_order_acquire)) {
      ++peeks;
      const uint64_t now = published.load(std::memory_order_acquire);
      const auto id = static_cast<qor_platform::HandleId>(now);
      if (id == 0) continue;
      const int* p = table.PeekAs<int>(id, HandleKind::kCallback);
      // A null result is no error here, since the adder may release the id between the load and
      // the peek.
      if (p && *p != static_cast<int>(now >> 32)) ++wrong;
      if (p) ++found;
      if (table.Peek(id, HandleKind::kCommand)) ++wrong;
      // The adder stores this id only after Release has returned, so a peek that still finds it is
      // wrong.
      const qor_platform::HandleId gone = released.load(std::memory_order_acquire);
      if (gone && table.Peek(gone, HandleKind::kCallback)) ++wrong;
    }
  });
  for (int i = 0; i < kObjects; ++i) {
    const qor_platform::HandleId id = table.Add(HandleKind::kCallback, objects[i]);
    ASSERT_NE(id, 0u);
    published.store(uint64_t(i) << 32 | id, std::memory_order_release);
    // Now and then the adder waits for the reader to peek a live id, so that
    // the two overlap.
    if (i % 500 == 0) {
      // Two more counts are needed because the pass under way may have loaded the previous id. The
      // second count shows that a whole pass has run since this id was published. Such an i is
      // even, so its id is never released.
      for (const long seen = peeks.load(); peeks.load() < seen + 2;) std::this_thread::yield();
    }
    if (i % 2) {
      ASSERT_TRUE(table.Release(id, HandleKind::kCallback));
      released.store(id, std::memory_order_release);
    }
  }
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(found.load(), 0) << "the reader saw live ids";
  EXPECT_EQ(table.Count(), size_t(kObjects / 2));
}

}  // namespace
