/*
 * Injects mouse and keyboard input into recording windows and checks which window gets it and in
 * what form. Injected input waits in the thread's queue, and Pump delivers it to the windows,
 * which write to a shared log. The cases therefore inject, clear the log, pump and then read the
 * log. Clock, key states, focus and capture outlive a single case, so the fixture puts them back
 * before and after each one.
 */
#include <gtest/gtest.h>

#include "platform/win/clock.h"
#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

// Keeps the order of the log but drops everything outside the mouse range, so activation or focus
// messages cannot upset an exact comparison.
std::vector<UINT> MouseMessages(HWND hwnd) {
  std::vector<UINT> out;
  for (UINT m : Log::Get().Of(hwnd))
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) out.push_back(m);
  return out;
}

// Key states, focus and capture belong to the thread, which every case
// shares: each case starts with the buttons and keys up, nothing focused or
// captured, on the real tick clock.
class Input : public ::testing::Test {
 protected:
  void SetUp() override { Release(); }
  void TearDown() override { Release(); }
  static void Release() {
    // A case that stops at a failed ASSERT can leave the clock frozen or shifted, so it is reset
    // here too.
    ResetClock(ClockKind::kTick);
    ReleaseCapture();
    SetFocus(nullptr);
    HWND hwnd = MakeWindow();
    for (UINT up : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP}) InjectMouse(hwnd, up, POINT{0, 0}, 0);
    for (UINT key : {UINT{'A'}, UINT{'Q'}, UINT{VK_SHIFT}}) InjectKey(hwnd, WM_KEYUP, key);
    // GetKeyState follows input only once it is taken from the queue, so the releases must be
    // pumped while their window still exists.
    Pump();
    DestroyWindow(hwnd);
    // The releases above were logged too, and would otherwise appear in the next case.
    Log::Get().Clear();
  }
};

TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem) {
  RegisterRecordingClass("WithDblClks", CS_DBLCLKS);
  HWND with = MakeWindow("WithDblClks");
  HWND without = MakeWindow();
  // At scale 0 the tick clock stands still, so a slow machine cannot stretch the gap between
  // presses past the double-click time.
  ScaleClock(ClockKind::kTick, 0);
  for (HWND h : {with, without}) {
    for (int i = 0; i < 3; ++i) {
      InjectMouse(h, WM_LBUTTONDOWN, POINT{10, 10}, 0);
      InjectMouse(h, WM_LBUTTONUP, POINT{10, 10}, 0);
    }
  }
  Log::Get().Clear();
  Pump();
  // A double click uses up the press before it, so the third quick press counts as a new first
  // one: down, double, down.
  EXPECT_EQ(MouseMessages(with), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                                    WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(MouseMessages(without), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                                       WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // Too late, or too far: two single presses.
  struct Case {
    int delay_ms;
    POINT second;
    UINT expected;
  } cases[] = {{100, {10, 10}, WM_LBUTTONDBLCLK},
               {600, {10, 10}, WM_LBUTTONDOWN},
               {100, {13, 10}, WM_LBUTTONDOWN},
               {100, {12, 8}, WM_LBUTTONDBLCLK}};
  // The presses are 100 or 600 ms apart. At 100 ms, a second press 3 pixels away in x is too far,
  // while one 2 pixels away in both x and y still counts as a double click.
  for (const Case& c : cases) {
    OffsetClock(ClockKind::kTick, 10000);  // forget earlier presses
    InjectMouse(with, WM_LBUTTONDOWN, POINT{10, 10}, 0);
    OffsetClock(ClockKind::kTick, c.delay_ms);
    // No button-up is injected between the two presses, so exactly two mouse messages are
    // expected.
    InjectMouse(with, WM_LBUTTONDOWN, c.second, 0);
    Log::Get().Clear();
    Pump();
    auto got = MouseMessages(with);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], c.expected) << c.delay_ms << " ms, (" << c.second.x << "," << c.second.y << ")";
  }
  InjectMouse(with, WM_LBUTTONUP, POINT{10, 10}, 0);  // the thread's key state as it found it
  Pump();
  ResetClock(ClockKind::kTick);
  DestroyWindow(with);
  DestroyWindow(without);
}

TEST_F(Input, CaptureRoutesMouseMessagesToTheCapturingWindow) {
  HWND top = MakeWindow("Recording", WS_OVERLAPPEDWINDOW, nullptr, RECT{100, 100, 400, 400});
  HWND left = MakeWindow("Recording", WS_CHILD, top, RECT{0, 0, 100, 100});
  HWND right = MakeWindow("Recording", WS_CHILD, top, RECT{150, 0, 250, 100});
  InjectMouse(left, WM_LBUTTONDOWN, POINT{5, 5}, 0);
  Pump();
  Log::Get().Clear();
  EXPECT_EQ(SetCapture(left), nullptr);
  EXPECT_EQ(GetCapture(), left);
  InjectMouse(right, WM_MOUSEMOVE, POINT{10, 20}, MK_LBUTTON);
  Pump();
  auto seen = Log::Get().All();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].hwnd, left);
  // The right child starts at x 150 in the parent and the left one at 0, so x 10 in the right
  // child is 160 in the left. Both start at y 0, so y stays 20.
  EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 160) << "the point in the capturing window's client area";
  EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 20);
  POINT cursor;
  GetCursorPos(&cursor);
  // The screen point adds up the parent's corner, the child's offset and the point itself: 100 +
  // 150 + 10 = 260 and 100 + 0 + 20 = 120. No frame or caption enters the sum.
  EXPECT_EQ(cursor.x, 260);
  EXPECT_EQ(cursor.y, 120);

  Log::Get().Clear();
  EXPECT_EQ(SetCapture(right), left);
  // Nothing is pumped in between, so the window losing the capture must be told before SetCapture
  // returns.
  EXPECT_EQ(Log::Get().Of(left), (std::vector<UINT>{WM_CAPTURECHANGED}));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  InjectMouse(right, WM_LBUTTONUP, POINT{1, 1}, 0);
  Log::Get().Clear();
  Pump();
  EXPECT_EQ(MouseMessages(right), (std::vector<UINT>{WM_LBUTTONUP}));
  SetCapture(left);
  DestroyWindow(left);
  EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window loses the capture";
  DestroyWindow(top);
}

TEST_F(Input, MovesCoalesceAndKeyStatesFollowTakenInput) {
  HWND hwnd = MakeWindow();
  for (int x = 0; x < 5; ++x) InjectMouse(hwnd, WM_MOUSEMOVE, POINT{x, 0}, 0);
  InjectMouse(hwnd, WM_LBUTTONDOWN, POINT{4, 0}, MK_SHIFT);
  // This move comes after the press and must not merge with the moves before it, or the first
  // message taken would carry x 9 instead of 4.
  InjectMouse(hwnd, WM_MOUSEMOVE, POINT{9, 9}, MK_LBUTTON | MK_SHIFT);
  // A held key sets the top bit of the result, which makes it negative. The async state changes on
  // injection, the other one only when the message is taken.
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0) << "not taken yet";
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 4) << "the five moves became one";
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
  // Only MK_SHIFT was injected; the press adds the flag of its own button.
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  // No Shift key message was injected, so this state comes from the MK_SHIFT flag of the mouse
  // message.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  Pump();

  InjectKey(hwnd, WM_KEYDOWN, 'Q');
  InjectKey(hwnd, WM_KEYDOWN, 'Q');
  InjectKey(hwnd, WM_KEYUP, 'Q');
  std::vector<LPARAM> flags;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) flags.push_back(m.lParam);
  ASSERT_EQ(flags.size(), 3u);
  EXPECT_EQ(flags[0], 1) << "first press";
  EXPECT_EQ(flags[1], 1 | (LPARAM{1} << 30)) << "auto-repeat: it was down";
  // The low word is the repeat count of 1, bit 30 says the key was down before, and bit 31 says it
  // is being released.
  EXPECT_EQ(flags[2], 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
  EXPECT_GE(GetKeyState('Q'), 0);
  InjectMouse(hwnd, WM_LBUTTONUP, POINT{9, 9}, 0);  // the thread's key state as it found it
  Pump();
  DestroyWindow(hwnd);
}

TEST_F(Input, KeysAndWheelGoToTheFocusWindow) {
  HWND top = MakeWindow("Recording", WS_OVERLAPPEDWINDOW, nullptr, RECT{0, 0, 300, 300});
  HWND edit = MakeWindow("Recording", WS_CHILD, top, RECT{10, 10, 110, 30});
  Log::Get().Clear();
  EXPECT_EQ(SetFocus(edit), nullptr);
  EXPECT_EQ(SetFocus(top), edit);
  EXPECT_EQ(Log::Get().Of(edit), (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS}));
  SetFocus(edit);
  Log::Get().Clear();
  // Both inputs are aimed at the parent, yet they must arrive at the child that has the focus.
  InjectKey(top, WM_KEYDOWN, 'A');
  InjectMouse(top, WM_MOUSEWHEEL, POINT{50, 60}, 0, -120);
  Pump();
  auto seen = Log::Get().All();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].hwnd, edit);
  EXPECT_EQ(seen[0].message, WM_KEYDOWN);
  EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(seen[1].hwnd, edit);
  EXPECT_EQ(seen[1].message, WM_MOUSEWHEEL);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[1].wParam), -120);
  EXPECT_EQ(GET_X_LPARAM(seen[1].lParam), 50) << "wheel points are on the screen";
  // DefWindowProc passes the wheel on to the parent.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].hwnd, top);
  EXPECT_EQ(seen[2].message, WM_MOUSEWHEEL);

  EnableWindow(edit, FALSE);
  SetFocus(nullptr);
  EXPECT_FALSE(InjectMouse(edit, WM_LBUTTONDOWN, POINT{1, 1}, 0)) << "disabled windows get no input";
  DestroyWindow(top);
}

}  // namespace
