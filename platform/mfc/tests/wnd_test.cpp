// A CWnd gets its messages whatever its class's procedure; its DCs, menus,
// message boxes and the thread's main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/font_table.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/app.h"
#include "platform/mfc/client_dc.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/message_box.h"
#include "platform/mfc/win_thread.h"
#include "platform/mfc/wnd.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"

namespace mfc {
namespace {

// Empties the thread's queue. Posted messages need this before a handler sees them; sent ones
// reach it directly.
void Pump() {
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
}

// A class whose procedure is the system's, as the tooltip's is.
void RegisterPlainClass() {
  // The initialiser runs once in the process, so several tests can ask for the class and it is
  // registered a single time.
  static bool once = [] {
    win::WNDCLASS wc{};
    wc.style = win::CS_SAVEBITS | win::CS_HREDRAW;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "TOOLTIPS";
    win::RegisterClass(&wc);
    return true;
  }();
  (void)once;
}

// Counts what reached the handlers.
class Probe : public CWnd {
 public:
  // One entry for each handler call, in order; tests compare it to see what arrived and when.
  std::vector<std::string> seen;
  CPoint last_click;
  win::UINT_PTR timer = 0;
  // Lies outside the object and is set by PostNcDestroy; null when a test does not ask.
  bool* destroyed = nullptr;

  int OnCreate(win::CREATESTRUCT* cs) override {
    seen.push_back(std::string("create ") + cs->lpszClass);
    // The result decides whether creation goes on: -1 refuses the window, as Refuser does.
    return CWnd::OnCreate(cs);
  }
  void OnSize(win::UINT, int cx, int cy) override {
    seen.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  void OnPaint() override {
    // Making and ending this object brackets the painting and marks the window as painted; without
    // it WM_PAINT would keep coming back.
    CPaintDC dc(this);
    dc.FillSolidRect(0, 0, 4, 4, gdi::RGB(255, 0, 0));
    seen.push_back("paint");
  }
  void OnLButtonDown(win::UINT, CPoint p) override {
    last_click = p;
    seen.push_back("down");
  }
  void OnTimer(win::UINT_PTR id) override { timer = id; }
  win::BOOL OnCommand(win::WPARAM w, win::LPARAM) override {
    seen.push_back("command " + std::to_string(win::LOWORD(w)));
    // TRUE marks the command as handled, so it does not go on to the class's procedure.
    return win::TRUE;
  }
  void OnDestroy() override {
    seen.push_back("destroy");
    CWnd::OnDestroy();
  }
  // Only sets the flag: these objects live on the stack, so they must not delete themselves here.
  void PostNcDestroy() override {
    if (destroyed) *destroyed = true;
  }
};

TEST(CWndTest, MessagesReachTheObjectWhateverTheClassProcedure) {
  RegisterPlainClass();
  Probe probe;
  bool destroyed = false;
  probe.destroyed = &destroyed;
  ASSERT_TRUE(probe.CreateEx(win::WS_EX_TOOLWINDOW, "TOOLTIPS", "", win::WS_POPUP | win::WS_CLIPCHILDREN,
                             CRect(10, 10, 50, 40), nullptr, 0));
  // Both messages come while CreateEx is still running, which shows that the object was bound
  // before the window was finished. The rectangle from (10, 10) to (50, 40) gives 40x30.
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"create TOOLTIPS", "size 40x30"}));
  // The owner itself comes back, not a wrapper made for the handle.
  EXPECT_EQ(CWnd::FromHandle(probe.m_hWnd), &probe);
  EXPECT_EQ(probe.GetExStyle(), win::WS_EX_TOOLWINDOW);

  // Painting through CPaintDC, input and timers.
  probe.ShowWindow(win::SW_SHOWNOACTIVATE);
  // Paints at once, so no pumping is needed before the checks.
  probe.UpdateWindow();
  ASSERT_FALSE(probe.seen.empty());
  EXPECT_EQ(probe.seen.back(), "paint");
  gdi::Bitmap pixels(0, 0);
  ASSERT_TRUE(qor_platform::CopyWindowPixels(probe.m_hWnd, &pixels));
  EXPECT_EQ(pixels.GetPixel(1, 1), 0xFF0000u);
  // The packed value has x in the low word and y in the high word.
  probe.SendMessage(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(7, 9));
  EXPECT_EQ(probe.last_click, CPoint(7, 9));
  probe.SendMessage(win::WM_TIMER, 42, 0);
  EXPECT_EQ(probe.timer, 42u);
  // A message without a handler goes to the class's procedure.
  probe.SetWindowText("提示");
  CString title;
  probe.GetWindowText(title);
  EXPECT_EQ(title, "提示");
  EXPECT_EQ(probe.SendMessage(win::WM_USER + 5, 0, 0), 0);

  // Destruction: the handlers run, the object lets go.
  win::HWND hwnd = probe.m_hWnd;
  // The handle was copied first because destruction sets m_hWnd to null.
  EXPECT_TRUE(probe.DestroyWindow());
  ASSERT_FALSE(probe.seen.empty());
  // PostNcDestroy runs later than this entry but adds none of its own.
  EXPECT_EQ(probe.seen.back(), "destroy");
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(probe.m_hWnd, nullptr);
  EXPECT_FALSE(win::IsWindow(hwnd));
}

// A window whose OnCreate refuses is not made.
class Refuser : public CWnd {
 public:
  int OnCreate(win::CREATESTRUCT*) override { return -1; }
};

TEST(CWndTest, CreationCanBeRefusedAndTheClassMustExist) {
  Refuser refuser;
  // A null class name picks the default class, so the refusal comes from OnCreate alone.
  EXPECT_FALSE(refuser.CreateEx(0, nullptr, "", win::WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(refuser.m_hWnd, nullptr);
  CWnd nameless;
  // No window is ever made here, so the hook that CreateEx set is not used up and has to be taken
  // back.
  EXPECT_FALSE(nameless.CreateEx(0, "NoSuchClass", "", win::WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // The next window of the thread is not taken by the unused hook.
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, nullptr, "", win::WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  RegisterPlainClass();
  win::HWND other =
      win::CreateWindowEx(0, "TOOLTIPS", "", win::WS_POPUP, 0, 0, 5, 5, nullptr, 0, nullptr, nullptr);
  // This window was made without a CWnd, so only a hook left behind could have given it an owner.
  EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
  win::DestroyWindow(other);
}

TEST(CWndTest, SubclassingAnExistingWindowAndOwnership) {
  RegisterPlainClass();
  win::HWND hwnd =
      win::CreateWindowEx(0, "TOOLTIPS", "", win::WS_POPUP, 0, 0, 20, 20, nullptr, 0, nullptr, nullptr);
  {
    Probe probe;
    ASSERT_TRUE(probe.SubclassWindow(hwnd));
    Probe second;
    EXPECT_FALSE(second.SubclassWindow(hwnd)) << "one object a window";
    probe.SendMessage(win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(1, 2));
    EXPECT_EQ(probe.last_click, CPoint(1, 2));
    // Gives the window its former procedure back and returns the handle; the window itself lives
    // on.
    EXPECT_EQ(probe.UnsubclassWindow(), hwnd);
    probe.SendMessage(win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(5, 5));
    EXPECT_EQ(probe.last_click, CPoint(1, 2)) << "after unsubclassing the object hears nothing";
    // An object that owns a window destroys it when it goes.
    ASSERT_TRUE(probe.SubclassWindow(hwnd));
  }
  EXPECT_FALSE(win::IsWindow(hwnd));
  // A wrapper owns nothing.
  win::HWND loose =
      win::CreateWindowEx(0, "TOOLTIPS", "", win::WS_POPUP, 0, 0, 5, 5, nullptr, 0, nullptr, nullptr);
  // No object owns this window, so FromHandle makes a wrapper. The permanent lookup does not
  // report it, and a second FromHandle finds the same one.
  CWnd* wrapper = CWnd::FromHandle(loose);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(CWnd::FromHandlePermanent(loose), nullptr);
  EXPECT_EQ(CWnd::FromHandle(loose), wrapper);
  win::DestroyWindow(loose);
}

TEST(CWndTest, ParentsPositionsAndDcs) {
  CWnd parent, child;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "", win::WS_POPUP, CRect(100, 100, 300, 300), nullptr, 0));
  ASSERT_TRUE(child.CreateEx(0, nullptr, "", win::WS_POPUP, CRect(5, 5, 25, 25), nullptr, 0));
  // Returns the former parent, and the popup had none.
  EXPECT_EQ(child.SetParent(&parent), nullptr);
  EXPECT_EQ(child.GetParent(), &parent);
  CRect r;
  child.GetWindowRect(&r);
  // The child's place is now counted from the parent's client area: 100 + 5 = 105, and 105 + 20 =
  // 125.
  EXPECT_EQ(r, CRect(105, 105, 125, 125));
  child.MoveWindow(CRect(10, 10, 20, 30));
  child.GetClientRect(&r);
  EXPECT_EQ(r, CRect(0, 0, 10, 20));
  CRect screen(0, 0, 1, 1);
  child.ClientToScreen(&screen);
  // The child is at (10, 10) in a parent at (100, 100), so its origin is (110, 110) on the screen.
  EXPECT_EQ(screen, CRect(110, 110, 111, 111));
  // The zeros are ignored because of the two flags; only the stacking order is set.
  EXPECT_TRUE(child.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE));
  {
    CClientDC dc(&child);
    dc.SetPixel(2, 3, gdi::RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(2, 3), gdi::RGB(0, 0, 255));
  }
  CDC* dc = child.GetDC();
  ASSERT_TRUE(dc);
  // The pixel set through the earlier DC is still there: it belongs to the window and not to the
  // DC that drew it.
  EXPECT_EQ(dc->GetPixel(2, 3), gdi::RGB(0, 0, 255));
  EXPECT_EQ(child.ReleaseDC(dc), 1);
  CWindowDC window_dc(&child);
  EXPECT_NE(window_dc.m_hDC, nullptr);
}

TEST(CMenuTest, TrackingReturnsOrPostsTheChoice) {
  Probe owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "", win::WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(menu.AppendMenu(win::MF_STRING, 100, "日线"));
  ASSERT_TRUE(menu.AppendMenu(win::MF_SEPARATOR));
  ASSERT_TRUE(menu.AppendMenu(win::MF_STRING | win::MF_DISABLED, 102, "周线"));
  EXPECT_EQ(menu.GetMenuItemCount(), 3);
  std::vector<qor_platform::PopupMenuCall> calls;
  // Stands in for the user: it records the call and returns the id to be taken as chosen. It
  // refers to calls, so it must be replaced before that vector goes.
  qor_platform::SetPopupMenuHook([&](const qor_platform::PopupMenuCall& c) {
    calls.push_back(c);
    return uintptr_t{100};
  });
  EXPECT_EQ(menu.TrackPopupMenu(win::TPM_RETURNCMD, 30, 40, &owner), 100);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].x, 30);
  EXPECT_EQ(calls[0].menu, menu.m_hMenu);
  // Without TPM_RETURNCMD the owner hears the command.
  EXPECT_TRUE(menu.TrackPopupMenu(0, 30, 40, &owner));
  // The command is posted, not sent, so Probe hears it only once the queue is emptied.
  Pump();
  ASSERT_FALSE(owner.seen.empty());
  EXPECT_EQ(owner.seen.back(), "command 100");
  qor_platform::SetPopupMenuHook([](const qor_platform::PopupMenuCall&) { return uintptr_t{102}; });
  EXPECT_EQ(menu.TrackPopupMenu(win::TPM_RETURNCMD, 0, 0, &owner), 0) << "a disabled item is not chosen";
  // A hook left in place would go on answering for later tests.
  qor_platform::SetPopupMenuHook(nullptr);
  win::HMENU handle = menu.m_hMenu;
  menu.DestroyMenu();
  // The second destruction fails, which shows that the first one really freed the handle.
  EXPECT_FALSE(win::DestroyMenu(handle));
}

TEST(AfxMessageBoxTest, GoesThroughTheHook) {
  std::vector<qor_platform::MessageBoxCall> calls;
  qor_platform::SetMessageBoxHook([&](const qor_platform::MessageBoxCall& c) {
    calls.push_back(c);
    return win::IDCANCEL;
  });
  EXPECT_EQ(
      AfxMessageBox("颜色或字体已经改变，要确认修改吗？", win::MB_OKCANCEL | win::MB_ICONINFORMATION),
      win::IDCANCEL);
  // Taken back before the checks: a failing ASSERT returns at once and would leave a hook that
  // refers to a dead vector.
  qor_platform::SetMessageBoxHook(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "颜色或字体已经改变，要确认修改吗？");
  EXPECT_EQ(calls[0].type, win::MB_OKCANCEL | win::MB_ICONINFORMATION);
  EXPECT_EQ(calls[0].caption, "") << "no application object in this test";
}

TEST(CWinThreadTest, EachThreadHasItsOwnMainWindow) {
  CWnd main_window;
  ASSERT_TRUE(main_window.CreateEx(0, nullptr, "", win::WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  AfxGetThread()->m_pMainWnd = &main_window;
  EXPECT_EQ(AfxGetMainWnd(), &main_window);
  // Starts out non-null, so the null found at the end must have been written by the thread.
  CWnd* other = &main_window;
  std::thread t([&] { other = AfxGetMainWnd(); });
  // Must finish before other is read, or the two threads would race on it.
  t.join();
  EXPECT_EQ(other, nullptr);
  // The window is on this stack, and the thread's object outlives the test.
  AfxGetThread()->m_pMainWnd = nullptr;
}

}  // namespace
}  // namespace mfc
