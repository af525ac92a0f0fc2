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

TEST(Send, WithdrawnSendsLeaveTheOthersWaitingInOrder) {
  // Sends wait in one list: taking out one in the middle and the last one
  // must keep the rest, and a send queued after them, in their order.
  HWND mine = MakeWindow();  // pumped only at the end
  struct Sender {
    WPARAM value;
    UINT ms;  // INFINITE: a plain SendMessage
    Thread thread;
    LRESULT result = -1;
  };
  std::vector<Sender> senders(5);
  const UINT waits[] = {INFINITE, 100, INFINITE, 100, INFINITE};
  for (size_t i = 0; i < senders.size(); ++i) {
    senders[i].value = i + 1;
    senders[i].ms = waits[i];
  }
  auto start = [&](Sender& s) {
    s.thread.Start([&s, mine] {
      if (s.ms == INFINITE) {
        s.result = SendMessage(mine, kEcho, s.value, 0);
      } else {
        SendMessageTimeout(mine, kEcho, s.value, 0, SMTO_NORMAL, s.ms, &s.result);
      }
      return 0u;
    });
    Sleep(20);  // queued before the next
  };
  for (size_t i = 0; i < 4; ++i) start(senders[i]);
  EXPECT_TRUE(senders[1].thread.Join(10000));
  EXPECT_TRUE(senders[3].thread.Join(10000));
  start(senders[4]);
  Log::Get().Clear();
  while (Log::Get().Count(mine, kEcho) < 3) {
    Pump();
    Sleep(1);
  }
  for (size_t i : {0, 2, 4}) EXPECT_TRUE(senders[i].thread.Join(10000));
  std::vector<WPARAM> handled;
  for (const Seen& s : Log::Get().All())
    if (s.hwnd == mine && s.message == kEcho) handled.push_back(s.wParam);
  EXPECT_EQ(handled, (std::vector<WPARAM>{1, 3, 5}));
  for (size_t i = 0; i < senders.size(); ++i)
    EXPECT_EQ(senders[i].result,
              senders[i].ms == INFINITE ? static_cast<LRESULT>(2 * senders[i].value) : 0)
        << i;
  DestroyWindow(mine);
}

TEST(Send, AnswerToASenderThatGaveUpAndEndedGoesNowhere) {
  // The owner is handling the message when its sender times out, and the
  // sender's thread ends before the answer: the answer must not touch what
  // the sender has let go.
  static Event* gate = nullptr;
  static std::atomic<bool> inside{false};
  Event open(true, false);
  gate = &open;
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != kPing) return DefWindowProc(h, m, w, l);
    inside = true;
    gate->Wait(INFINITE);
    return 7;
  };
  wc.lpszClassName = "Gated";
  RegisterClass(&wc);
  WindowThread owner("Gated");
  LRESULT ok = 1, result = 5;
  DWORD error = 0;
  {
    Thread sender;
    sender.Start([&] {
      ok = SendMessageTimeout(owner.hwnd(), kPing, 0, 0, SMTO_NORMAL, 50, &result);
      error = GetLastError();
      return 0u;
    });
    EXPECT_TRUE(sender.Join(10000));
  }
  EXPECT_TRUE(inside.load());
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(error, ERROR_TIMEOUT);
  open.Set();
  EXPECT_EQ(SendMessage(owner.hwnd(), kPing, 0, 0), 7) << "the owner goes on after the lost answer";
  inside = false;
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
