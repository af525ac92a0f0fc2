// Window appenders post one message per line, carrying a handle-table id.
#include <cstdint>
#include <string>
#include <vector>

#include "base/log/tests/log_fixture.h"
#include "platform/win/debug_output.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

using qor_base::LogFormat;
using qor_base::MsgInfo;
using qor_base::QorLog;
using qor_base::WndAppender;

namespace {

// Message numbers from WM_USER on are left to a window class for its own use, so this one meets no
// system message. The appenders and Proc must agree on it.
constexpr win::UINT kLogLine = win::WM_USER + 77;

struct Taken {
  std::vector<std::string> narrow;
  std::vector<std::u16string> wide;
  std::vector<win::LPARAM> lparams;
};
// A window procedure is a plain function, so it reaches the running test's record through this
// pointer. Each test points it at a local and must clear it before that local ends; while it is
// null, Proc leaves the message to the default handling.
Taken* g_taken = nullptr;

// Notes the lParam before asking for the line, so a message whose appender is gone still counts as
// received. The line taken from GetMsgInfo belongs to this procedure: its text is copied into the
// record and then freed, and FreeMsgInfo accepts the null of a failed lookup.
win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l) {
  if (message == kLogLine && g_taken) {
    g_taken->lparams.push_back(l);
    MsgInfo* info = WndAppender::GetMsgInfo(message, l);
    if (info && info->kind == 1) g_taken->narrow.push_back(static_cast<const char*>(info->text));
    if (info && info->kind == 2) g_taken->wide.push_back(static_cast<const char16_t*>(info->text));
    qor_base::FreeMsgInfo(info);
    return 0;
  }
  return win::DefWindowProc(hwnd, message, w, l);
}

win::HWND MakeWindow() {
  // The static initializer runs on the first call only, so later windows reuse the registered
  // class instead of registering the same name again.
  static bool registered = [] {
    win::WNDCLASS wc = {};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "QorLogWindow";
    return win::RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return win::CreateWindowEx(0, "QorLogWindow", "log", 0, 0, 0, 10, 10, nullptr, 0, nullptr,
                             nullptr);
}

// PeekMessage returns at once when the queue is empty, which ends the loop. It sees only messages
// of the calling thread, so the windows must be made on the thread that pumps.
void Pump() {
  win::MSG msg;
  while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
}

TEST(WndAppender, PostsOneMessagePerLineWithAnIdNotAnAddress) {
  Taken taken;
  g_taken = &taken;
  win::HWND hwnd = MakeWindow();
  ASSERT_NE(hwnd, nullptr);
  {
    QorLog log;
    qor_base::Appender* a = WndAppender::CreateAppender("wnd", hwnd, kLogLine);
    ASSERT_NE(a, nullptr);
    log.GetCategoryIns("c")->AttachAppender(a);
    log.OutputA(LogFormat(1), "first");
    log.OutputW(LogFormat(2), u"second");
    log.OutputA(LogFormat(3), "third");
    // Must run while the logger lives: unread lines are freed with the appender, and the messages
    // would then find nothing.
    Pump();
    ASSERT_EQ(taken.narrow.size(), 2u);
    EXPECT_EQ(Body(taken.narrow[0]), " 信息 - first\r\n");
    EXPECT_EQ(Body(taken.narrow[1]), " 错误 - third\r\n");
    ASSERT_EQ(taken.wide.size(), 1u);
    // The comparison starts at unit 20 and so skips the front part of the line.
    EXPECT_EQ(taken.wide[0].substr(20), u"  警告-second\r\n");
    ASSERT_EQ(taken.lparams.size(), 3u);
    for (win::LPARAM l : taken.lparams) {
      EXPECT_NE(l, reinterpret_cast<win::LPARAM>(a));
      // The two bounds are those GetMsgInfo itself sets: an id is from 1 to INT32_MAX.
      EXPECT_GT(l, 0);
      EXPECT_LE(l, INT32_MAX);
    }
    // An id that names no window appender gives nothing.
    EXPECT_EQ(WndAppender::GetMsgInfo(kLogLine, reinterpret_cast<win::LPARAM>(a)), nullptr);
    EXPECT_EQ(WndAppender::GetMsgInfo(kLogLine, 0), nullptr);
    // The id is still known here, but three messages have already taken the three lines, so the
    // queue is empty.
    EXPECT_EQ(WndAppender::GetMsgInfo(kLogLine, taken.lparams[0]), nullptr) << "nothing pending";

    qor_platform::DebugOutputCapture debug;
    const unsigned char block[] = {1};
    log.OutputBin(LogFormat(1), block, 1);
    EXPECT_EQ(debug.Text(), "Cannot output bytes data!\n");
  }
  // The appender is gone with its logger: its id is unknown from then on.
  EXPECT_EQ(WndAppender::GetMsgInfo(kLogLine, taken.lparams[0]), nullptr);
  win::DestroyWindow(hwnd);
  g_taken = nullptr;
}

TEST(WndAppender, DropsLinesForADestroyedWindowAndAfterClose) {
  Taken taken;
  g_taken = &taken;
  win::HWND hwnd = MakeWindow();
  QorLog log;
  qor_base::Appender* a = WndAppender::CreateAppender("wnd", hwnd, kLogLine);
  log.GetCategoryIns("c")->AttachAppender(a);
  win::DestroyWindow(hwnd);
  // The handle no longer names a window, so the appender drops the line before copying or posting
  // it.
  log.OutputA(LogFormat(0), "lost");
  Pump();
  EXPECT_TRUE(taken.lparams.empty());

  win::HWND other = MakeWindow();
  qor_base::Appender* closed = WndAppender::CreateAppender("wnd2", other, kLogLine);
  // Close sets the message number to 0, which drops later lines although the window still exists.
  closed->Close();
  log.GetCategoryIns("d")->AttachAppender(closed);
  log.OutputA(LogFormat(0), "also lost");
  Pump();
  EXPECT_TRUE(taken.lparams.empty());
  win::DestroyWindow(other);
  g_taken = nullptr;
}

// The lines themselves are freed with the appender: the leak checker of the
// sanitizer build sees any that are not.
TEST(WndAppender, PendingLinesAreFreedWithTheAppender) {
  win::HWND hwnd = MakeWindow();
  ASSERT_NE(hwnd, nullptr);
  Taken taken;
  g_taken = &taken;
  {
    QorLog log;
    log.GetCategoryIns("c")->AttachAppender(WndAppender::CreateAppender("wnd", hwnd, kLogLine));
    // Nothing is pumped inside this block, so ten lines are still pending when the logger ends,
    // while their ten messages stay in the thread's queue.
    for (int i = 0; i < 10; ++i) log.OutputA(LogFormat(0), "unread %d", i);
  }
  Pump();  // the messages arrive after the appender is gone: GetMsgInfo gives null
  EXPECT_EQ(taken.lparams.size(), 10u) << "one message per line";
  EXPECT_TRUE(taken.narrow.empty());
  EXPECT_TRUE(taken.wide.empty());
  win::DestroyWindow(hwnd);
  g_taken = nullptr;
}

}  // namespace
