/*
 * Checks the order in which a thread's queue yields messages and what happens at its edges:
 * filters, quit, the limit on posted messages, destroyed windows and ended threads. Sends from
 * other threads are answered while this thread takes messages, and are never returned to the loop.
 * A thread that waits for such a sender must therefore pump first and join afterwards. The numbers
 * put in wParam show whether a message was lost or moved.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/last_error.h"
#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

TEST(MessageOrder, PostedMessagesComeInOrderAfterPendingSends) {
  HWND hwnd = MakeWindow();
  for (WPARAM i = 0; i < 50; ++i) ASSERT_TRUE(PostMessage(hwnd, kPing, i, 0));
  // Another thread sends while the posts wait; the send is handled first.
  Thread sender;
  // SendMessage blocks until this thread answers. The window doubles the number for kEcho, so 21
  // comes back as 42 and becomes the exit code.
  sender.Start([&] { return static_cast<uint32_t>(SendMessage(hwnd, kEcho, 21, 0)); });
  while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) Sleep(1);
  Log::Get().Clear();
  auto taken = Pump();
  // Joining before the pump would hang, because the sender ends only once its message is answered.
  sender.Join(INFINITE);
  EXPECT_EQ(sender.ExitCode(), 42u);
  auto seen = Log::Get().All();
  ASSERT_EQ(seen.size(), 51u);
  EXPECT_EQ(seen[0].message, kEcho) << "the sent message went first";
  for (WPARAM i = 0; i < 50; ++i) {
    EXPECT_EQ(seen[i + 1].message, kPing);
    EXPECT_EQ(seen[i + 1].wParam, i);
  }
  EXPECT_EQ(taken.size(), 50u) << "sent messages are handled, never returned";
  DestroyWindow(hwnd);
}

TEST(MessageOrder, PostedThenQuitThenInputThenPaintThenTimer) {
  HWND hwnd = MakeWindow("Recording", WS_OVERLAPPEDWINDOW | WS_VISIBLE);  // visible: a paint is pending
  SetTimer(hwnd, 1, 10, nullptr);
  // The 10 ms timer is due before the first peek, so it comes last by rank and not because it was
  // late.
  Sleep(30);
  InjectMouse(hwnd, WM_LBUTTONDOWN, POINT{5, 5}, 0);
  // Quit is asked for before kPing is posted and still comes after it, since posted messages go
  // first.
  PostQuitMessage(3);
  PostMessage(hwnd, kPing, 0, 0);
  MSG m;
  std::vector<UINT> order;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3u);
    }
    // A timer left running would come due again and could keep the loop going.
    if (m.message == WM_TIMER) KillTimer(hwnd, 1);
    DispatchMessage(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{kPing, WM_QUIT, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER}));
  InjectMouse(hwnd, WM_LBUTTONUP, POINT{5, 5}, 0);  // the thread's key state as it found it
  Pump();
  DestroyWindow(hwnd);
}

TEST(MessageOrder, FiltersByWindowRangeAndKind) {
  HWND a = MakeWindow();
  HWND b = MakeWindow();
  PostMessage(a, kPing, 1, 0);
  PostMessage(b, kPing, 2, 0);
  PostMessage(nullptr, kEcho, 3, 0);
  PostMessage(a, WM_USER + 100, 4, 0);
  MSG m;
  // PM_NOREMOVE leaves this message queued; the GetMessage at the end takes it.
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  // A null window filter would accept any message and return the first post to window a. This
  // filter matches only messages posted without a window.
  ASSERT_TRUE(PeekMessage(&m, ThreadMessagesOnly(), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 50, WM_USER + 200, PM_REMOVE));
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_QS_INPUT | PM_REMOVE)) << "no input queued";
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  // GetMessage blocks on an empty queue, so this relies on the post to window b still waiting.
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(MessageOrder, GetMessageRefusesAnotherThreadsWindowAndEndsOnQuit) {
  WindowThread other;
  MSG m;
  // The error result is -1, which counts as true; that is why the loops in these tests compare
  // with > 0.
  EXPECT_EQ(GetMessage(&m, other.hwnd(), 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  PostQuitMessage(9);
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "quit comes once";
}

TEST(MessageOrder, PostThreadMessageReachesThreadsWithQueues) {
  Thread worker;
  Event got(true, false);
  UINT seen = 0;
  worker.Start([&] {
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
      seen = m.message;
      // The message is stored before the event is set, so the main thread reads a finished value
      // after its wait.
      got.Set();
    }
    return 0u;
  });
  ASSERT_TRUE(PostThreadMessage(worker.Id(), kPing, 0, 0)) << "the queue exists when Start returns";
  got.Wait(INFINITE);
  EXPECT_EQ(seen, kPing);
  PostThreadMessage(worker.Id(), WM_QUIT, 0, 0);
  worker.Join(INFINITE);
  // The id is refused only once the thread has ended, so the join has to come first.
  EXPECT_FALSE(PostThreadMessage(worker.Id(), kPing, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST(MessageOrder, PostedQueueHasALimit) {
  HWND hwnd = MakeWindow();
  size_t posted = 0;
  while (PostMessage(hwnd, kPing, 0, 0)) ++posted;
  EXPECT_EQ(posted, kPostedMessageLimit);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  // The limit counts waiting messages, so emptying the queue makes room for the next post.
  Pump();
  EXPECT_TRUE(PostMessage(hwnd, kPing, 0, 0));
  Pump();
  DestroyWindow(hwnd);
}

TEST(MessageOrder, TranslateMessageMakesCharactersNext) {
  HWND hwnd = MakeWindow();
  // Shift must be down before the letter is translated, or the character would be a small a. Shift
  // itself yields no WM_CHAR, so only one is expected.
  InjectKey(hwnd, WM_KEYDOWN, VK_SHIFT);
  InjectKey(hwnd, WM_KEYDOWN, 'A');
  PostMessage(hwnd, kPing, 0, 0);
  std::vector<UINT> order;
  std::vector<WPARAM> chars;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_CHAR) chars.push_back(m.wParam);
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{kPing, WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));
  EXPECT_EQ(chars, (std::vector<WPARAM>{'A'}));
  InjectKey(hwnd, WM_KEYUP, 'A');  // the thread's key state as it found it
  InjectKey(hwnd, WM_KEYUP, VK_SHIFT);
  Pump();
  DestroyWindow(hwnd);
}

}  // namespace

namespace {

using namespace wintest;

TEST(MessageOrder, MessagesLeftForADestroyedWindowAreNotDelivered) {
  HWND hwnd = MakeWindow();
  PostMessage(hwnd, kPing, 1, 0);
  PostMessage(hwnd, kPing, 2, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  Log::Get().Clear();
  // The 1 is the window procedure's answer. Once the window is destroyed, dispatching gives 0 and
  // the log still counts one kPing.
  EXPECT_EQ(DispatchMessage(&m), 1);
  DestroyWindow(hwnd);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "still queued, as on Windows";
  EXPECT_EQ(m.hwnd, hwnd);
  EXPECT_EQ(DispatchMessage(&m), 0);
  EXPECT_EQ(Log::Get().Count(hwnd, kPing), 1);
}

}  // namespace

namespace {

using namespace wintest;

TEST(MessageOrder, PostsFromAnotherThreadKeepTheirOrderWhileSendsCutIn) {
  HWND hwnd = MakeWindow();
  constexpr WPARAM kCount = 30000;  // more than the limit: the poster waits for room
  Thread poster, sender;
  // A refused post is tried again with the same number, so a full queue delays the sequence but
  // leaves no gap in it.
  poster.Start([&] {
    for (WPARAM i = 1; i <= kCount; ++i) {
      while (!PostMessage(hwnd, kPing, i, 0)) Sleep(1);
    }
    return 0u;
  });
  std::atomic<int> answers{0};
  sender.Start([&] {
    for (int i = 0; i < 300; ++i)
      if (SendMessage(hwnd, kEcho, 1, 0) == 2) ++answers;
    return 0u;
  });
  WPARAM expected = 1;
  bool in_order = true;
  MSG m;
  // Sends are answered inside GetMessage and do not appear in m. The loop ends with the last
  // posted number, when the sender may still have sends to make.
  while (expected <= kCount && GetMessage(&m, nullptr, 0, 0) > 0) {
    if (m.message != kPing) continue;
    in_order = in_order && m.wParam == expected;
    ++expected;
  }
  EXPECT_TRUE(in_order);
  // Keep answering until the sender is done.
  Event* ends[] = {sender.Ended()};
  // A plain wait here could hang with the sender blocked on an unanswered send.
  EXPECT_EQ(WaitPumpingMessages(1, ends, 30000), WAIT_OBJECT_0);
  poster.Join(INFINITE);
  EXPECT_EQ(answers.load(), 300);
  DestroyWindow(hwnd);
}

}  // namespace
