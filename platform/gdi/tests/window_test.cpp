/*
 * Checks windows end to end: messages go in, and the pixels read back by CopyWindowPixels show
 * what was painted. In the first test a click reaches Proc, which stores it in g_click and
 * invalidates the window, so the square appears when Pump dispatches the paint that follows. The
 * second test calls BeginPaint itself to look at the paint DC's clip area.
 */
#include <gtest/gtest.h>

#include "canvas.h"

namespace {

using namespace gditest;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

// Paints a red square where the last click was, on a light grey class brush.
POINT g_click{-100, -100};

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case win::WM_LBUTTONDOWN:
      g_click = POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
      // TRUE asks for the background to be erased, which wipes the square of an earlier click
      // before the new one is drawn.
      win::InvalidateRect(hwnd, nullptr, win::TRUE);
      return 0;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      HDC dc = win::BeginPaint(hwnd, &ps);
      HBRUSH red = CreateSolidBrush(kRed);
      // FillRect leaves out the right and bottom edges, so a click at (10, 12) gives {8, 10, 13,
      // 15}, five pixels each way with the click in the middle.
      RECT r{g_click.x - 2, g_click.y - 2, g_click.x + 3, g_click.y + 3};
      FillRect(dc, &r, red);
      DeleteObject(red);
      win::EndPaint(hwnd, &ps);
      return 0;
    }
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Returns once the queue is empty instead of waiting, so the test can go on to read the pixels.
void Pump() {
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
}

TEST(GdiWindow, AWindowIsPaintedTakesAClickAndIsReadBack) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "GdiWindowTest";
  win::RegisterClass(&wc);
  HWND hwnd = win::CreateWindowEx(0, "GdiWindowTest", "", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0,
                                  0, 40, 30, nullptr, 0, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  Pump();
  gdi::Bitmap px(0, 0);
  ASSERT_TRUE(qor_platform::CopyWindowPixels(hwnd, &px));
  EXPECT_EQ(px.width(), 40);
  EXPECT_EQ(px.height(), 30);
  EXPECT_EQ(PixelToColorRef(px.GetPixel(20, 20)), GetSysColor(COLOR_BTNFACE))
      << "erased with the class brush";
  ASSERT_TRUE(qor_platform::InjectMouse(hwnd, win::WM_LBUTTONDOWN, win::POINT{10, 12}, win::MK_LBUTTON));
  Pump();
  ASSERT_TRUE(qor_platform::CopyWindowPixels(hwnd, &px));
  EXPECT_EQ(PixelToColorRef(px.GetPixel(10, 12)), kRed);
  EXPECT_EQ(PixelToColorRef(px.GetPixel(8, 10)), kRed);
  EXPECT_EQ(PixelToColorRef(px.GetPixel(13, 12)), GetSysColor(COLOR_BTNFACE)) << "right edge exclusive";
  // GetDC draws on the same bitmap; a resize keeps what it showed.
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), hwnd);
  SetPixel(dc, 39, 29, kBlue);
  EXPECT_EQ(SetPixel(dc, 40, 29, kBlue), CLR_INVALID) << "clipped to the client area";
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 0);
  // No messages are pumped between the resize and the read, so the blue pixel must be carried over
  // by the resize itself, and the new columns 40 to 49 are expected white.
  win::MoveWindow(hwnd, 0, 0, 50, 30, win::FALSE);
  ASSERT_TRUE(qor_platform::CopyWindowPixels(hwnd, &px));
  EXPECT_EQ(px.width(), 50);
  EXPECT_EQ(PixelToColorRef(px.GetPixel(39, 29)), kBlue);
  EXPECT_EQ(PixelToColorRef(px.GetPixel(45, 29)), kWhite);
  win::DestroyWindow(hwnd);
  EXPECT_EQ(GetDC(hwnd), nullptr);
}

TEST(GdiWindow, APaintDcIsClippedToTheAreaToPaint) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.lpszClassName = "GdiWindowClip";
  win::RegisterClass(&wc);
  HWND hwnd = win::CreateWindowEx(0, "GdiWindowClip", "", win::WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, nullptr,
                                  0, nullptr, nullptr);
  win::ShowWindow(hwnd, win::SW_SHOW);
  // Handles the paint that showing the window asks for; left pending, it would make the clip box
  // below larger than part.
  Pump();
  RECT part{5, 5, 10, 10};
  win::InvalidateRect(hwnd, &part, win::FALSE);
  win::PAINTSTRUCT ps;
  HDC dc = win::BeginPaint(hwnd, &ps);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  RECT all{0, 0, 20, 20};
  // Covers the whole client area on purpose: pixels outside columns and rows 5 to 9 must stay
  // white.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  win::EndPaint(hwnd, &ps);
  gdi::Bitmap px(0, 0);
  qor_platform::CopyWindowPixels(hwnd, &px);
  EXPECT_EQ(px.GetPixel(5, 5), 0u);
  EXPECT_EQ(px.GetPixel(4, 5), 0x00FFFFFFu);
  EXPECT_EQ(px.GetPixel(10, 9), 0x00FFFFFFu);
  win::DestroyWindow(hwnd);
}

}  // namespace
