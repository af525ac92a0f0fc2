/*
 * Takes window classes and windows through registration, creation, geometry, visibility,
 * subclassing and destruction, checking results, last errors and messages. Most windows use the
 * recording procedure, which logs a message before answering it. The log is shared by the tests,
 * so a test that reads it clears it just before the step it checks. A window must be destroyed by
 * the thread that made it, and its descendants and owned popups go with it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/cursor.h"
#include "platform/win/last_error.h"
#include "platform/win/module.h"
#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

TEST(WindowClass, NamesIgnoreCaseAndRegisterOnce) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.hCursor = LoadCursor(IDC_CROSS);
  wc.hIcon = LoadIcon(nullptr, IDI_ERROR);
  wc.lpszClassName = "dmkernel_cmd_window";
  EXPECT_NE(wc.hIcon, 0u);
  EXPECT_EQ(LoadIcon(nullptr, 7), 0u);
  EXPECT_NE(RegisterClass(&wc), 0);
  // The same name in another case counts as a duplicate.
  wc.lpszClassName = "DMKernel_Cmd_Window";
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  HWND hwnd = CreateWindowEx(0, "DMKERNEL_CMD_WINDOW", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, 0,
                             nullptr, nullptr);
  ASSERT_TRUE(IsWindow(hwnd));
  char name[64];
  // 19 characters, without the zero. The spelling is the registered one, not the one given to
  // CreateWindowEx.
  EXPECT_EQ(GetClassName(hwnd, name, sizeof name), 19);
  EXPECT_STREQ(name, "dmkernel_cmd_window");
  // A class stays registered while a window uses it, so the same call succeeds only after
  // DestroyWindow.
  EXPECT_FALSE(UnregisterClass("dmkernel_cmd_window", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(hwnd);
  WNDCLASS info{};
  EXPECT_TRUE(GetClassInfo(nullptr, "dmkernel_cmd_window", &info));
  EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW);
  EXPECT_EQ(info.hCursor, LoadCursor(IDC_CROSS));
  EXPECT_TRUE(UnregisterClass("dmkernel_cmd_window", nullptr));
  EXPECT_FALSE(GetClassInfo(nullptr, "dmkernel_cmd_window", &wc));
  EXPECT_EQ(CreateWindowEx(0, "dmkernel_cmd_window", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST(Window, CreationSendsItsMessagesAndMayBeRefused) {
  Log::Get().Clear();
  HWND hwnd = MakeWindow("Recording", WS_OVERLAPPEDWINDOW, nullptr, RECT{10, 20, 110, 70});
  EXPECT_EQ(Log::Get().Of(hwnd), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  auto seen = Log::Get().All();
  // Entries 2 and 3 are WM_SIZE and WM_MOVE. The size comes from the rectangle: 110 - 10 = 100
  // wide and 70 - 20 = 50 high.
  EXPECT_EQ(seen[2].lParam, MAKELPARAM(100, 50));
  EXPECT_EQ(seen[3].lParam, MAKELPARAM(10, 20));

  WNDCLASS wc{};
  // Answering WM_CREATE with -1 refuses the window, so CreateWindowEx returns null although the
  // class exists.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_CREATE ? -1 : DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = "Refusing";
  RegisterClass(&wc);
  EXPECT_EQ(CreateWindowEx(0, "Refusing", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr), nullptr);
  DestroyWindow(hwnd);
}

TEST(Window, DestroyOrderAndStaleHandles) {
  HWND parent = MakeWindow();
  HWND child = MakeWindow("Recording", WS_CHILD, parent);
  HWND grandchild = MakeWindow("Recording", WS_CHILD, child);
  HWND popup = MakeWindow("Recording", WS_POPUP, child);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), parent) << "a popup's owner is the top-level window";
  Log::Get().Clear();
  ASSERT_TRUE(DestroyWindow(parent));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : Log::Get().All())
    if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.emplace_back(s.hwnd, s.message);
  // The owned popup goes first and completely. WM_DESTROY then runs from the parent down, and
  // WM_NCDESTROY from the grandchild back up.
  std::vector<std::pair<HWND, UINT>> expected = {
      {popup, WM_DESTROY},      {popup, WM_NCDESTROY},      {parent, WM_DESTROY}, {child, WM_DESTROY},
      {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND h : {parent, child, grandchild, popup}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(SendMessage(parent, kPing, 0, 0), 0);
  EXPECT_FALSE(PostMessage(parent, kPing, 0, 0));
  // A new window never answers to an old handle.
  for (int i = 0; i < 2000; ++i) {
    HWND h = MakeWindow();
    EXPECT_NE(h, parent);
    DestroyWindow(h);
  }
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(nullptr));
}

TEST(Window, RectanglesAndCoordinates) {
  HWND top = MakeWindow("Recording", WS_OVERLAPPEDWINDOW, nullptr, RECT{100, 50, 500, 350});
  HWND child = MakeWindow("Recording", WS_CHILD, top, RECT{10, 20, 110, 70});
  HWND inner = MakeWindow("Recording", WS_CHILD, child, RECT{5, 5, 15, 25});
  HWND popup = MakeWindow("Recording", WS_POPUP, child, RECT{300, 300, 340, 320});
  // Child rectangles count from the parent's client area: child starts at 100 + 10, 50 + 20 and
  // inner at 110 + 5, 70 + 5. The popup was given child as its parent, yet its numbers are screen
  // coordinates.
  struct Case {
    HWND hwnd;
    RECT screen;
  } cases[] = {{top, {100, 50, 500, 350}},
               {child, {110, 70, 210, 120}},
               {inner, {115, 75, 125, 95}},
               {popup, {300, 300, 340, 320}}};
  for (const Case& c : cases) {
    RECT r;
    ASSERT_TRUE(GetWindowRect(c.hwnd, &r));
    EXPECT_EQ(r.left, c.screen.left);
    EXPECT_EQ(r.top, c.screen.top);
    EXPECT_EQ(r.right, c.screen.right);
    EXPECT_EQ(r.bottom, c.screen.bottom);
    RECT client;
    GetClientRect(c.hwnd, &client);
    EXPECT_EQ(client.right, c.screen.right - c.screen.left);
    EXPECT_EQ(client.left, 0);
  }
  POINT p{1, 2};
  ClientToScreen(inner, &p);
  EXPECT_EQ(p.x, 116);
  EXPECT_EQ(p.y, 77);
  // Takes child's origin off the screen point: 116 - 110 = 6 and 77 - 70 = 7.
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 7);
  POINT pts[1] = {{0, 0}};
  // Goes through screen coordinates: inner's origin 115, 75 less the popup's 300, 300 gives -185,
  // -225.
  MapWindowPoints(inner, popup, pts, 1);
  EXPECT_EQ(pts[0].x, -185);
  EXPECT_EQ(pts[0].y, -225);

  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(popup), top) << "a popup answers with its owner";
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, inner));
  EXPECT_FALSE(IsChild(top, popup));

  Log::Get().Clear();
  MoveWindow(child, 30, 40, 60, 50, TRUE);
  // A later move reports WM_MOVE before WM_SIZE, the reverse of the order at creation.
  EXPECT_EQ(Log::Get().Of(child), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  RECT r;
  GetWindowRect(inner, &r);
  // The child now starts at 130, 90 on the screen, and inner keeps its offset of 5, 5 in it.
  EXPECT_EQ(r.left, 135) << "children move with their parent";
  EXPECT_EQ(r.top, 95);
  Log::Get().Clear();
  // The flags make the call ignore the zeros for position and size.
  SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(Log::Get().Of(child).empty()) << "no change, no message";
  DestroyWindow(top);
}

TEST(Window, ShowStateFollowsAncestors) {
  HWND top = MakeWindow("Recording", WS_OVERLAPPEDWINDOW);
  HWND child = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, top);
  EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
  Log::Get().Clear();
  // ShowWindow returns whether the window was visible before, hence FALSE here and TRUE for the
  // next two calls.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(Log::Get().Of(top), (std::vector<UINT>{WM_SHOWWINDOW}));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  // Hiding the parent leaves the child's own style bit set. IsWindowVisible also looks at the
  // ancestors, so the two can differ.
  EXPECT_EQ(GetWindowLongPtr(child, GWL_STYLE) & WS_VISIBLE, static_cast<LONG_PTR>(WS_VISIBLE));
  // EnableWindow returns whether the window was disabled before, so FALSE means it was enabled.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  DestroyWindow(top);
}

// Adds 1000 to the recording procedure's answer for kEcho. For 5 the result is 1000 + 10, which
// shows that both procedures ran.
LRESULT CALLBACK_Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kEcho) return 1000 + CallWindowProc(RecordingProc, hwnd, message, wParam, lParam);
  return CallWindowProc(RecordingProc, hwnd, message, wParam, lParam);
}

TEST(Window, WordsUserDataAndSubclassing) {
  HWND hwnd = MakeWindow();
  EXPECT_EQ(SetWindowLongPtr(hwnd, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 42);
  // An eight-byte value at offset 8 ends exactly at byte 16. At offset 9 it would end at 17 and is
  // refused.
  EXPECT_EQ(SetWindowLongPtr(hwnd, 8, -7), 0) << "cbWndExtra is 16";
  EXPECT_EQ(GetWindowLongPtr(hwnd, 8), -7);
  // A read can return 0 as a valid value, so the error is cleared first to tell a failure apart.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtr(hwnd, 9), 0) << "past the extra bytes";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SendMessage(hwnd, kEcho, 5, 0), 10);
  LONG_PTR old = SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_Subclass));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(&RecordingProc));
  EXPECT_EQ(SendMessage(hwnd, kEcho, 5, 0), 1010);
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, old);
  EXPECT_EQ(SendMessage(hwnd, kEcho, 5, 0), 10);
  SetWindowText(hwnd, "\xB9\xC9\xC6\xB1");  // two GBK characters
  // Room for three bytes and the zero. The second character would need bytes 3 and 4, so only the
  // first is copied.
  char buf[4];
  EXPECT_EQ(GetWindowText(hwnd, buf, sizeof buf), 2) << "a double-byte character is not cut";
  EXPECT_EQ(GetWindowTextLength(hwnd), 4);
  DestroyWindow(hwnd);
}

TEST(Window, OnlyTheOwnerThreadDestroysIt) {
  HWND hwnd = MakeWindow();
  // Starts with the opposite of the expected value, so the test fails if the thread never runs.
  BOOL destroyed = TRUE;
  DWORD error = 0;
  Thread other;
  other.Start([&] {
    destroyed = DestroyWindow(hwnd);
    // Read inside the thread, because the last error belongs to the thread that made the call.
    error = GetLastError();
    return 0u;
  });
  other.Join(INFINITE);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  DestroyWindow(hwnd);
}

// Records what the window tells its surface, so tests can check it afterwards.
class CountingSurface : public WindowSurface {
 public:
  void OnResize(HWND, int w, int h) override {
    width = w;
    height = h;
  }
  void OnDestroy(HWND) override { destroyed = true; }
  int width = 0, height = 0;
  bool destroyed = false;
};

TEST(Window, SurfaceHearsOfResizeAndDestruction) {
  HWND hwnd = MakeWindow();
  auto surface = std::make_shared<CountingSurface>();
  ASSERT_TRUE(SetWindowSurface(hwnd, surface));
  MoveWindow(hwnd, 0, 0, 320, 240, FALSE);
  EXPECT_EQ(surface->width, 320);
  EXPECT_EQ(surface->height, 240);
  EXPECT_EQ(GetWindowSurface(hwnd), surface);
  DestroyWindow(hwnd);
  EXPECT_TRUE(surface->destroyed);
}

TEST(Window, ADestroyedWindowLetsItsSurfaceGo) {
  HWND hwnd = MakeWindow();
  auto surface = std::make_shared<CountingSurface>();
  // Watches the surface without owning it. The pointer is moved into the window below, so this
  // test keeps no reference that could hide a leak.
  std::weak_ptr<CountingSurface> watch = surface;
  ASSERT_TRUE(SetWindowSurface(hwnd, std::move(surface)));
  PostMessage(hwnd, kPing, 0, 0);
  Pump();  // the thread now keeps the window it dispatched to last
  DestroyWindow(hwnd);
  // A reference to the window kept by the thread must not keep the surface alive.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
