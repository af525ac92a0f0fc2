#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

TEST(Send, RunsOnTheOwnerThreadAndDirectlyOnItsOwn) {
  WindowThread owner;
  Log::Get().Clear();
  EXPECT_EQ(SendMessage(owner.hwnd(), kEcho, 4, 0), 8);
  auto seen = Log::Get().All();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, owner.thread().Id());

  HWND mine = MakeWindow();
  Log::Get().Clear();
  EXPECT_EQ(SendMessage(mine, kEcho, 5, 0), 10);
  EXPECT_EQ(Log::Get().All()[0].thread, GetCurrentThreadId());
  DestroyWindow(mine);
}

TEST(Send, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  // A's window relays to B's window: while A's thread waits for B, B's
  // thread is itself blocked sending to A, and both still get answers.
  WindowThread a, b;
  for (int round = 0; round < 20; ++round) {
  std::atomic<LRESULT> from_a{0}, from_b{0};
  Thread ta, tb;
  Event go(true, false);
  // Each thread sends kRelay to the other's window from inside that
  // window's own thread, so each owner blocks in a send to the other.
  ta.Start([&] {
    go.Wait(INFINITE);
    from_a = SendMessage(a.hwnd(), kRelay, 3, reinterpret_cast<LPARAM>(b.hwnd()));
    return 0u;
  });
  tb.Start([&] {
    go.Wait(INFINITE);
    from_b = SendMessage(b.hwnd(), kRelay, 7, reinterpret_cast<LPARAM>(a.hwnd()));
    return 0u;
  });
  go.Set();
  EXPECT_TRUE(ta.Join(10000));
  EXPECT_TRUE(tb.Join(10000));
  EXPECT_EQ(from_a.load(), 6);
  EXPECT_EQ(from_b.load(), 14);
  }
}

TEST(Send, BlockedSenderHandlesSendsAddressedToIt) {
  // We block sending kRelay to B; B's procedure sends kEcho back to our window
  // while we wait, and we answer it from inside our own send.
  WindowThread b;
  HWND mine = MakeWindow();
  Log::Get().Clear();
  EXPECT_EQ(SendMessage(b.hwnd(), kRelay, 11, reinterpret_cast<LPARAM>(mine)), 22);
  auto seen = Log::Get().All();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].hwnd, b.hwnd());
  EXPECT_EQ(seen[1].hwnd, mine);
  EXPECT_EQ(seen[1].thread, GetCurrentThreadId());
  DestroyWindow(mine);
}

TEST(Send, TenSendersAllGetTheirAnswers) {
  WindowThread owner;
  std::vector<Thread> senders(10);
  std::atomic<int> wrong{0};
  for (int t = 0; t < 10; ++t) {
    senders[t].Start([&, t] {
      for (int i = 0; i < 200; ++i) {
        WPARAM v = static_cast<WPARAM>(t * 1000 + i);
        if (SendMessage(owner.hwnd(), kEcho, v, 0) != static_cast<LRESULT>(v * 2)) ++wrong;
      }
      return 0u;
    });
  }
  for (auto& s : senders) EXPECT_TRUE(s.Join(30000));
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(Log::Get().Count(owner.hwnd(), kEcho), 2000);
}

TEST(Send, TimeoutGivesUpAndWithdrawsTheMessage) {
  HWND mine = MakeWindow();  // our thread never pumps during the send
  Thread sender;
  LRESULT ok = 1, result = 5;
  DWORD error = 0;
  sender.Start([&] {
    ok = SendMessageTimeout(mine, kEcho, 1, 0, SMTO_NORMAL, 50, &result);
    error = GetLastError();
    return 0u;
  });
  sender.Join(INFINITE);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, ERROR_TIMEOUT);
  Log::Get().Clear();
  Pump();
  EXPECT_EQ(Log::Get().Count(mine, kEcho), 0) << "a withdrawn message is never handled";

  WindowThread owner;
  EXPECT_EQ(SendMessageTimeout(owner.hwnd(), kEcho, 6, 0, SMTO_BLOCK, 5000, &result), 1);
  EXPECT_EQ(result, 12);
  DestroyWindow(mine);
}

TEST(Send, SendsToAWindowWhoseThreadEndedReturnZero) {
  HWND hwnd;
  {
    WindowThread owner;
    hwnd = owner.hwnd();
    EXPECT_EQ(SendMessage(hwnd, kPing, 0, 0), 1);
  }
  EXPECT_FALSE(IsWindow(hwnd)) << "the thread's end destroyed its window";
  EXPECT_EQ(SendMessage(hwnd, kPing, 0, 0), 0);
  LRESULT result = 9;
  EXPECT_EQ(SendMessageTimeout(hwnd, kPing, 0, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_EQ(result, 0);
}

TEST(Send, PendingSendsReturnZeroWhenTheOwnerEnds) {
  Thread owner;
  HWND hwnd = nullptr;
  Event ready(true, false), finish(true, false);
  owner.Start([&] {
    hwnd = MakeWindow();
    ready.Set();
    finish.Wait(INFINITE);  // never pumps
    return 0u;
  });
  ready.Wait(INFINITE);
  std::vector<Thread> senders(3);
  std::atomic<int> zeros{0};
  for (auto& s : senders) {
    s.Start([&] {
      if (SendMessage(hwnd, kPing, 0, 0) == 0) ++zeros;
      return 0u;
    });
  }
  Sleep(50);
  finish.Set();
  for (auto& s : senders) EXPECT_TRUE(s.Join(10000));
  owner.Join(INFINITE);
  EXPECT_EQ(zeros.load(), 3);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Send, InSendMessageTellsCrossThreadSends) {
  static std::atomic<int> inside{-1};
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kPing) inside = InSendMessage();
    return DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = "InSend";
  RegisterClass(&wc);
  WindowThread owner("InSend");
  SendMessage(owner.hwnd(), kPing, 0, 0);
  EXPECT_EQ(inside.load(), TRUE);
  PostMessage(owner.hwnd(), kPing, 0, 0);
  for (int i = 0; i < 1000 && inside.load() != FALSE; ++i) Sleep(1);
  EXPECT_EQ(inside.load(), FALSE);
}

}  // namespace
