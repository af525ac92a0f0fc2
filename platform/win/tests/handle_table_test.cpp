#include "platform/win/handle_table.h"

#include <gtest/gtest.h>

#include <atomic>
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
  EXPECT_EQ(text.use_count(), 2) << "a peek takes no reference";
  EXPECT_FALSE(table.Release(id, HandleKind::kTable));
  EXPECT_TRUE(table.Release(id, HandleKind::kString));
  EXPECT_FALSE(table.Release(id, HandleKind::kString));
  EXPECT_EQ(table.Find(id, HandleKind::kString), nullptr);
  EXPECT_EQ(table.Peek(id, HandleKind::kString), nullptr);
  EXPECT_EQ(table.KindOf(id), HandleKind::kNone);
  EXPECT_EQ(text.use_count(), 1) << "the table let go of its reference";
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
  for (int i = 0; i < 5000; ++i) table.Add(HandleKind::kObject, std::make_shared<int>(i));
  for (qor_platform::HandleId id : released) EXPECT_FALSE(table.Contains(id, HandleKind::kObject)) << id;
  EXPECT_EQ(table.Count(), 7500u);
}

TEST(HandleTable, LookupLogsUnknownIds) {
  qor_platform::DebugOutputCapture debug;
  HandleTable table;
  qor_platform::HandleId id = table.Add(HandleKind::kCommand, std::make_shared<int>(1));
  EXPECT_NE(table.Lookup(id, HandleKind::kCommand, "scheduler"), nullptr);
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
        qor_platform::HandleId id =
            table.Add(HandleKind::kCallback, std::make_shared<int>(t * 100000 + i));
        auto p = table.Get<int>(id, HandleKind::kCallback);
        if (!p || *p != t * 100000 + i) ++wrong;
        if (!table.Release(id, HandleKind::kCallback)) ++wrong;
        if (table.Contains(id, HandleKind::kCallback)) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
