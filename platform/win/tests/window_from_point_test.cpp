// The window under a point: top-level windows by z-order with the topmost
// ones first, then the deepest visible, enabled child; and the immediate
// child of a window at a point, with and without the skip flags.
#include <gtest/gtest.h>

#include "platform/win/last_error.h"
#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

// Far from where other tests put their windows.
constexpr LONG kX = 7000, kY = 7000;

RECT At(LONG x, LONG y, LONG w, LONG h) { return RECT{x, y, x + w, y + h}; }

TEST(WindowFromPoint, TopLevelOrderAndTheDeepestChildThatTakesInput) {
  HWND back = MakeWindow("Recording", WS_POPUP | WS_VISIBLE, nullptr, At(kX, kY, 200, 200));
  HWND front = MakeWindow("Recording", WS_POPUP | WS_VISIBLE, nullptr, At(kX + 100, kY, 200, 200));
  // In front's client area: a child with a grandchild, a hidden child and a
  // disabled child above it, and a child that lies partly outside front.
  HWND child = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, front, At(0, 0, 100, 100));
  HWND grandchild = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, child, At(10, 10, 20, 20));
  HWND hidden = MakeWindow("Recording", WS_CHILD, front, At(0, 0, 50, 50));
  HWND disabled = MakeWindow("Recording", WS_CHILD | WS_VISIBLE | WS_DISABLED, front, At(50, 50, 50, 50));
  HWND edge = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, front, At(150, 150, 100, 100));

  // clang-format off
  struct { POINT screen; HWND expected; const char* why; } cases[] = {
      {{kX + 50, kY + 50},   back,       "only back holds it"},
      {{kX + 150, kY + 150}, front,      "both hold it: front is above"},
      {{kX + 115, kY + 15},  grandchild, "the deepest child"},
      {{kX + 105, kY + 5},   child,      "the hidden child above is passed over"},
      {{kX + 175, kY + 75},  child,      "the disabled child gives the point to what is under it"},
      {{kX + 220, kY + 60},  front,      "outside the children, inside front"},
      {{kX + 299, kY + 199}, edge,       "right and bottom edges are outside"},
      {{kX + 300, kY + 199}, nullptr,    "beyond front"},
      {{kX - 1, kY},         nullptr,    "left of back"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(WindowFromPoint(c.screen), c.expected) << c.why;

  // Raised, back covers front where they meet; a topmost window stays above
  // whatever is raised after it.
  SetWindowPos(back, HWND_TOP(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 150, kY + 150}), back);
  SetWindowPos(front, HWND_TOPMOST(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_NE(GetWindowLongPtr(front, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  SetWindowPos(back, HWND_TOP(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 150, kY + 150}), front);
  SetWindowPos(front, HWND_NOTOPMOST(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(front, HWND_BOTTOM(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 150, kY + 150}), back);

  // A hidden or disabled top-level window lets the point through.
  ShowWindow(back, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 150, kY + 150}), front);
  ShowWindow(back, SW_SHOW);
  EnableWindow(back, FALSE);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 150, kY + 150}), front);
  EnableWindow(back, TRUE);

  // A child made top-level joins the top-level windows, on top.
  SetParent(child, nullptr);
  MoveWindow(child, kX + 150, kY + 150, 10, 10, FALSE);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 155, kY + 155}), child);
  DestroyWindow(child);
  EXPECT_FALSE(IsWindow(grandchild));
  DestroyWindow(back);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 150, kY + 150}), front);
  EXPECT_EQ(WindowFromPoint(POINT{kX + 50, kY + 50}), nullptr);
  DestroyWindow(front);
  EXPECT_FALSE(IsWindow(hidden) || IsWindow(disabled) || IsWindow(edge));
  EXPECT_EQ(WindowFromPoint(POINT{kX + 150, kY + 150}), nullptr);
}

TEST(WindowFromPoint, ChildWindowFromPointLooksOneLevelDown) {
  HWND parent = MakeWindow("Recording", WS_POPUP | WS_VISIBLE, nullptr, At(kX, kY + 500, 100, 100));
  HWND low = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, parent, At(0, 0, 60, 60));
  HWND inner = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, low, At(0, 0, 30, 30));
  HWND hidden = MakeWindow("Recording", WS_CHILD, parent, At(0, 0, 40, 40));
  HWND disabled = MakeWindow("Recording", WS_CHILD | WS_VISIBLE | WS_DISABLED, parent, At(0, 0, 20, 20));
  HWND clear = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, parent, At(0, 0, 10, 10));
  SetWindowLongPtr(clear, GWL_EXSTYLE, WS_EX_TRANSPARENT);
  // clang-format off
  struct { POINT client; UINT flags; HWND expected; } cases[] = {
      {{5, 5},    CWP_ALL,             clear},
      {{5, 5},    CWP_SKIPTRANSPARENT, disabled},
      {{5, 5},    CWP_SKIPTRANSPARENT | CWP_SKIPDISABLED, hidden},
      {{5, 5},    CWP_SKIPTRANSPARENT | CWP_SKIPDISABLED | CWP_SKIPINVISIBLE, low},  // not inner
      {{35, 35},  CWP_ALL,             hidden},
      {{50, 50},  CWP_ALL,             low},
      {{80, 80},  CWP_ALL,             parent},
      {{100, 50}, CWP_ALL,             nullptr},
      {{-1, 50},  CWP_ALL,             nullptr},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(ChildWindowFromPointEx(parent, c.client, c.flags), c.expected)
        << c.client.x << "," << c.client.y;
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{35, 35}), hidden);
  EXPECT_EQ(ChildWindowFromPoint(low, POINT{5, 5}), inner);
  DestroyWindow(parent);
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{5, 5}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
