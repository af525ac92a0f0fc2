// The recording DC: the call log of a small scene, compared whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas.h"

namespace {

using namespace gditest;

// Each call's log line includes the DC state at that moment, so the order of the state changes
// here is part of what the expected text checks.
void DrawSmallScene(HDC dc) {
  RECT all{0, 0, 100, 60};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old_pen = SelectObject(dc, red);
  // Adds no log line of its own; the position shows up as the start of the LineTo entry.
  MoveToEx(dc, 0, 50, nullptr);
  LineTo(dc, 99, 50);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kBlue);
  HGDIOBJ old_brush = SelectObject(dc, hatch);
  SetBkMode(dc, TRANSPARENT);
  Rectangle(dc, 10, 10, 30, 30);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(hatch);
  DeleteObject(red);

  HFONT font =
      CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, qor_platform::kTestFace);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetTextColor(dc, kBlue);
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  // The count is in bytes, two for each character. At 12 pixels each the text is 24 wide, so
  // centring on 50 starts it at 38, and an ascent of 9 puts its top at 11, as logged.
  TextOut(dc, 50, 20, "浦发", 4);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kGreen);
  RECT box{60, 30, 90, 45};
  const int dx[] = {10, 12};
  ExtTextOutW(dc, 60, 30, ETO_OPAQUE | ETO_CLIPPED, &box, u"ab", 2, dx);
  // From the current position, which the log shows as where the text went.
  MoveToEx(dc, 2, 40, nullptr);
  SetTextAlign(dc, TA_UPDATECP);
  // The coordinates passed are ignored in favour of the current position. The advance of 6 moves
  // it from 2 to 8, where the next character lands.
  TextOut(dc, 0, 0, "a", 1);
  TextOutW(dc, 0, 0, u"银", 1);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  IntersectClipRect(dc, 0, 0, 80, 60);
  RECT para{0, 30, 40, 60};
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, "one two", -1, &para, DT_WORDBREAK | DT_CENTER);
  SelectObject(dc, old_font);
  DeleteObject(font);

  HDC mem = CreateCompatibleDC(dc);
  HBITMAP tile = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old_tile = SelectObject(mem, tile);
  // Lies wholly right of the clip edge at 80, yet the call is still logged.
  BitBlt(dc, 90, 0, 4, 4, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old_tile);
  DeleteObject(tile);
  DeleteDC(mem);
}

TEST(CallLogTest, RecordsEveryDrawingCallWithItsState) {
  Canvas c(100, 60);
  auto log = std::make_shared<qor_platform::CallLog>();
  // Attached after the Canvas constructor has filled the bitmap, so that fill is not in the log.
  ASSERT_TRUE(qor_platform::SetDcCallLog(c.dc(), log));
  DrawSmallScene(c.dc());
  const std::string expected =
      "FillRect (0,0,100,60) brush=SOLID #FFFFFF color=#000000 bk=OPAQUE #FFFFFF clip=(0,0,100,60)\n"
      "LineTo (0,50)-(99,50) pen=SOLID 1 #FF0000 rop2=COPYPEN color=#000000 bk=OPAQUE #FFFFFF "
      "clip=(0,0,100,60)\n"
      "Rectangle (10,10,30,30) pen=SOLID 1 #FF0000 brush=HATCHED 5 #0000FF rop2=COPYPEN color=#000000 "
      "bk=TRANSPARENT #FFFFFF clip=(0,0,100,60)\n"
      u8"TextOut (50,20) at=(38,11) \"浦发\" font=\"Qor Test\" -12 w400 color=#0000FF "
      "bk=TRANSPARENT #FFFFFF align=CENTER|BASELINE clip=(0,0,100,60)\n"
      "ExtTextOut (60,30) at=(60,30) opts=OPAQUE|CLIPPED rect=(60,30,90,45) dx=[10,12] \"ab\" "
      "font=\"Qor Test\" -12 w400 color=#0000FF bk=OPAQUE #00FF00 align=LEFT|TOP clip=(0,0,100,60)\n"
      "TextOut (0,0) at=(2,40) \"a\" font=\"Qor Test\" -12 w400 color=#0000FF bk=OPAQUE #00FF00 "
      "align=LEFT|TOP|UPDATECP clip=(0,0,100,60)\n"
      u8"TextOut (0,0) at=(8,40) \"银\" font=\"Qor Test\" -12 w400 color=#0000FF bk=OPAQUE #00FF00 "
      "align=LEFT|TOP|UPDATECP clip=(0,0,100,60)\n"
      "DrawText rect=(0,30,40,60) fmt=CENTER|WORDBREAK \"one two\" font=\"Qor Test\" -12 w400 "
      "color=#0000FF bk=TRANSPARENT #00FF00 align=LEFT|TOP clip=(0,0,80,60)\n"
      "  line (11,30) \"one\"\n"
      "  line (11,42) \"two\"\n"
      "BitBlt (90,0 4x4) src=(0,0) rop=SRCCOPY color=#0000FF bk=TRANSPARENT #00FF00 clip=(0,0,80,60)\n";
  EXPECT_EQ(log->Text(), expected);
  // Recording stops when the log is taken away; the DC still draws.
  log->Clear();
  // The log was emptied just before, so finding it empty afterwards shows that the FillRect went
  // unrecorded, while the picture shows that it was drawn.
  qor_platform::SetDcCallLog(c.dc(), nullptr);
  RECT r{0, 0, 2, 2};
  FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(log->Lines().empty());
  EXPECT_EQ(c.Picture()[0].substr(0, 2), "##");
}

// The log is attached to the window, and a DC obtained from it afterwards records there without a
// SetDcCallLog call. The logged clip is the full 40 x 30 of the popup.
TEST(CallLogTest, WindowDcsRecordIntoTheWindowsLog) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.lpszClassName = "CallLogTestWindow";
  win::RegisterClass(&wc);
  win::HWND hwnd = win::CreateWindowEx(0, "CallLogTestWindow", "", win::WS_POPUP, 0, 0, 40, 30, nullptr,
                                       0, nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  auto log = std::make_shared<qor_platform::CallLog>();
  ASSERT_TRUE(qor_platform::SetWindowCallLog(hwnd, log));
  HDC dc = GetDC(hwnd);
  SetPixel(dc, 3, 4, kRed);
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(log->Text(), "SetPixel (3,4) #FF0000 clip=(0,0,40,30)\n");
  win::DestroyWindow(hwnd);
  // Once the window is destroyed, its handle no longer accepts a log.
  EXPECT_FALSE(qor_platform::SetWindowCallLog(hwnd, log));
}

}  // namespace
