#include <gtest/gtest.h>

#include <thread>

#include "base/table/table.h"
#include "feedhub/callback/callback_backlog_internal.h"
#include "feedhub/callback/callback_executor_internal.h"

namespace {

using feedhub::CallbackBacklog;
using feedhub::kMostPendingCallbackBytes;
using feedhub::kResumeCallbackBytes;
using feedhub::kSettleCallbackBytes;

// Counts out on a thread of its own, which ends before this returns.
void DoneOnThread(size_t bytes, size_t times) {
  std::thread([&] {
    for (size_t i = 0; i < times; ++i) CallbackBacklog::Instance().Done(bytes);
  }).join();
}

TEST(CallbackBacklog, WhatAThreadCountsOutInPartsIsSettledWhenItEnds) {
  CallbackBacklog& backlog = CallbackBacklog::Instance();
  const size_t start = backlog.bytes();
  // Less than a batch: nothing may stay counted once the thread has gone,
  // or a process whose threads come and go would one day hold for good.
  backlog.Queued(3 * 1000);
  DoneOnThread(1000, 3);
  EXPECT_EQ(backlog.bytes(), start);
  // Many batches and a part.
  backlog.Queued(5 * kSettleCallbackBytes + 7);
  std::thread([&] {
    for (int i = 0; i < 5; ++i) backlog.Done(kSettleCallbackBytes);
    EXPECT_GE(backlog.bytes(), start + 7);  // never below what waits
    backlog.Done(7);
  }).join();
  EXPECT_EQ(backlog.bytes(), start);
}

TEST(CallbackBacklog, HoldsAboveItsBoundAndResumesWhenDue) {
  CallbackBacklog& backlog = CallbackBacklog::Instance();
  const size_t start = backlog.bytes();
  ASSERT_FALSE(backlog.held());
  backlog.Queued(kMostPendingCallbackBytes + 1);
  EXPECT_TRUE(backlog.held());
  // While it holds, every answer counted out counts at once: the resume
  // comes with the answer that brings the count to the resume mark.
  constexpr size_t kPiece = 1000;
  const size_t above = kMostPendingCallbackBytes + 1 + start - kResumeCallbackBytes;
  DoneOnThread(kPiece, above / kPiece);
  EXPECT_TRUE(backlog.held());
  DoneOnThread(above % kPiece, 1);
  EXPECT_FALSE(backlog.held());
  DoneOnThread(kResumeCallbackBytes - start, 1);
  EXPECT_EQ(backlog.bytes(), start);
}

// A table's size noted from its packet serves that table alone, while the
// note lives; an inner note gives way to the outer one when it ends.
TEST(CallbackBacklog, ATablesKnownSizeServesThatTableWhileNoted) {
  using feedhub::KnownTableBytes;
  table_t* noted = table_create("a:i;b:s", 2, "noted");
  table_t* other = table_create("c:i", 1, "other");
  ASSERT_TRUE(noted && other);
  const auto measured = [](table_t* t) { return static_cast<size_t>(table_size(t)); };
  ASSERT_GT(measured(noted), 0u);
  {
    KnownTableBytes outer(noted, 9999);
    EXPECT_EQ(KnownTableBytes::Of(noted), 9999u);
    EXPECT_EQ(KnownTableBytes::Of(other), measured(other));
    {
      KnownTableBytes inner(other, 7);
      EXPECT_EQ(KnownTableBytes::Of(other), 7u);
      EXPECT_EQ(KnownTableBytes::Of(noted), measured(noted));
    }
    EXPECT_EQ(KnownTableBytes::Of(noted), 9999u);
    EXPECT_EQ(KnownTableBytes::Of(other), measured(other));
  }
  EXPECT_EQ(KnownTableBytes::Of(noted), measured(noted));
  EXPECT_EQ(KnownTableBytes::Of(nullptr), 0u);
  table_destory(noted);
  table_destory(other);
}

}  // namespace
