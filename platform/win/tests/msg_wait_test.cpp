#include <gtest/gtest.h>

#include <thread>

#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

TEST(MsgWait, ReturnsForAnEventOrForNewMessages) {
  Pump();  // what earlier tests left on this thread is no new message
  Event e(false, false);
  Event* events[] = {&e};
  EXPECT_EQ(MsgWaitForMultipleObjects(1, events, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  Thread other;
  other.Start([&] {
    Sleep(20);
    e.Set();
    return 0u;
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, events, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  other.Join(INFINITE);

  HWND hwnd = MakeWindow();
  Thread poster;
  poster.Start([&] {
    Sleep(20);
    PostMessage(hwnd, kPing, 0, 0);
    return 0u;
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, events, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.Join(INFINITE);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, events, FALSE, 0, QS_KEY), WAIT_TIMEOUT) << "not a key";
  Pump();
  DestroyWindow(hwnd);
}

TEST(MsgWait, MessagesAlreadySeenDoNotWakeItUnlessAskedFor) {
  HWND hwnd = MakeWindow();
  PostMessage(hwnd, kPing, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));  // seen, left queued
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  PostMessage(hwnd, kPing, 1, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT), WAIT_OBJECT_0) << "a new one does";
  Pump();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT | QS_ALLPOSTMESSAGE), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
  DestroyWindow(hwnd);
}

TEST(MsgWait, PumpingWaitHandlesMessagesUntilTheEvent) {
  HWND hwnd = MakeWindow();
  PostMessage(hwnd, kPing, 1, 0);  // queued before the wait: handled too
  Event done(true, false);
  Thread worker;
  LRESULT answer = 0;
  worker.Start([&] {
    answer = SendMessage(hwnd, kEcho, 20, 0);  // needs our thread to pump
    PostMessage(hwnd, kPing, 2, 0);
    done.Set();
    return 0u;
  });
  Event* events[] = {&done};
  Log::Get().Clear();
  EXPECT_EQ(WaitPumpingMessages(1, events, 10000), WAIT_OBJECT_0);
  worker.Join(INFINITE);
  EXPECT_EQ(answer, 40);
  EXPECT_GE(Log::Get().Count(hwnd, kPing), 1);
  EXPECT_EQ(Log::Get().Count(hwnd, kEcho), 1);
  Event never(true, false);
  Event* none[] = {&never};
  EXPECT_EQ(WaitPumpingMessages(1, none, 30), WAIT_TIMEOUT);
  DestroyWindow(hwnd);
}

TEST(MsgWait, PumpingWaitKeepsAQuitForTheLoopOutside) {
  PostQuitMessage(4);
  Event never(true, false);
  Event* events[] = {&never};
  EXPECT_EQ(WaitPumpingMessages(1, events, 30), WAIT_TIMEOUT);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 4u);
}

}  // namespace

namespace {

// Waits on the thread's queue from a destructor that runs after the queue's
// own thread-exit clean-up, as a static object's destructor does on the main
// thread at exit (one that uninitialises a library whose executor it joins).
struct WaitsAtThreadEnd {
  bool armed = false;
  DWORD result = WAIT_FAILED;
  DWORD* out = nullptr;
  ~WaitsAtThreadEnd() {
    if (!armed) return;
    Event e(true, true);
    Event* events[] = {&e};
    PostThreadMessage(GetCurrentThreadId(), kPing, 0, 0);
    result = MsgWaitForMultipleObjects(1, events, FALSE, 1000, QS_ALLINPUT);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    *out = result;
  }
};

}  // namespace

TEST(MsgWait, WorksInADestructorThatRunsAfterTheQueueEnded) {
  DWORD seen = WAIT_FAILED;
  std::thread plain([&] {
    thread_local WaitsAtThreadEnd late;  // made first, so it ends last
    late.out = &seen;
    late.armed = true;
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
  });
  plain.join();
  EXPECT_EQ(seen, WAIT_OBJECT_0);
}
