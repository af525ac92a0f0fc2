/*
 * Checks how invalidated areas turn into WM_PAINT, by changing the update region of recording
 * windows, pumping the queue and counting what the shared log holds for each handle. The log
 * gathers messages over time, so the tests clear it ahead of the step they measure.
 */
#include <gtest/gtest.h>

#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

TEST(Paint, RequestsCoalesceIntoOnePaint) {
  HWND hwnd = MakeWindow("Recording", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 200, 100});
  Pump();  // the paint of showing
  // The second rectangle reaches below the client area: the two together span 10,10 to 60,300, and
  // the bottom comes back as 100.
  RECT a{10, 10, 20, 20}, b{50, 40, 60, 300};
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, TRUE);
  // The last request passes FALSE, yet the erase asked for by the one before must survive it.
  InvalidateRect(hwnd, &a, FALSE);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 10);
  EXPECT_EQ(u.right, 60);
  EXPECT_EQ(u.bottom, 100) << "clipped to the client area";
  Log::Get().Clear();
  auto taken = Pump();
  EXPECT_EQ(Log::Get().Count(hwnd, WM_PAINT), 1);
  EXPECT_EQ(Log::Get().Count(hwnd, WM_ERASEBKGND), 1) << "one request asked for erasing";
  EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE));
  EXPECT_TRUE(Pump().empty());
  DestroyWindow(hwnd);
}

TEST(Paint, HiddenWindowsAreNotPaintedUntilShown) {
  HWND hwnd = MakeWindow();
  InvalidateRect(hwnd, nullptr, TRUE);
  Log::Get().Clear();
  Pump();
  EXPECT_EQ(Log::Get().Count(hwnd, WM_PAINT), 0);
  ShowWindow(hwnd, SW_SHOW);
  Pump();
  EXPECT_EQ(Log::Get().Count(hwnd, WM_PAINT), 1);
  InvalidateRect(hwnd, nullptr, FALSE);
  ShowWindow(hwnd, SW_HIDE);
  Log::Get().Clear();
  Pump();
  EXPECT_EQ(Log::Get().Count(hwnd, WM_PAINT), 0) << "hiding drops the update region";
  DestroyWindow(hwnd);
}

TEST(Paint, ValidationAndUpdateWindow) {
  HWND hwnd = MakeWindow("Recording", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Drops the paint that showing asked for, leaving only the part invalidated next.
  ValidateRect(hwnd, nullptr);
  RECT part{0, 0, 10, 10};
  InvalidateRect(hwnd, &part, FALSE);
  RECT smaller{0, 0, 5, 5};
  ValidateRect(hwnd, &smaller);
  EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE)) << "a smaller rectangle leaves the area";
  Log::Get().Clear();
  UpdateWindow(hwnd);
  // Nothing is pumped here, so WM_PAINT must come straight from UpdateWindow.
  EXPECT_EQ(Log::Get().Of(hwnd), (std::vector<UINT>{WM_PAINT}));
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  DestroyWindow(hwnd);
}

TEST(Paint, ChildWindowsGetTheirOwnPaint) {
  HWND top = MakeWindow("Recording", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, top, RECT{0, 0, 10, 10});
  Log::Get().Clear();
  Pump();
  EXPECT_EQ(Log::Get().Count(top, WM_PAINT), 1);
  EXPECT_EQ(Log::Get().Count(child, WM_PAINT), 1);
  DestroyWindow(top);
}

}  // namespace
