// Marks, arrow buttons, toolbar icons, underlined numbers and axes, by their
// calls on the recording DC and by pixels on small surfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/draw/qor_draw.h"
#include "skin/draw/tests/draw_style.h"

namespace {

using qor_skin::QorDraw;

// Each test gives a QorDraw routine a fresh white surface, then checks the pixels it left or the
// text lines the surface's log recorded. Calls picks one kind of line out of the log in drawing
// order, so tests can index the result. A test that draws twice and reads the log each time clears
// it in between, or the earlier calls would be counted again. Several tests also check that the
// DC's colours, alignment or background mode are as they were before the call.
class QorDrawMarksTest : public draw_test::DrawStyle {};

// The log lines that start with `call`.
std::vector<std::string> Calls(const draw_test::DrawSurface& s, const std::string& call) {
  std::vector<std::string> out;
  // rfind with position 0 can match only at the start of the line, so a call name inside quoted
  // text is not picked up.
  for (const std::string& line : s.log->Lines())
    if (line.rfind(call, 0) == 0) out.push_back(line);
  return out;
}

TEST_F(QorDrawMarksTest, ArrowMarksTakeTheirColourFromTheMonochromeStrip) {
  const gdi::COLORREF red = gdi::RGB(255, 0, 0), white = gdi::RGB(255, 255, 255);
  for (int scale : {1, 2}) {
    draw_test::DrawSurface s(40, 40);
    QorDraw draw;
    // A GDI blit from a monochrome bitmap takes its two colours from the DC's text and background
    // colours, so both are saved here to show that DrawArrow puts them back.
    const gdi::COLORREF text = s.dc->GetTextColor(), bk = s.dc->GetBkColor();
    draw.DrawArrow(s.dc.get(), 10, 10, 3, red, false, scale, false);
    // The mark's 4 x 4 square lands at (x - 5s + 4s, y - 5s + 4s).
    const int at = 10 - 5 * scale + 4 * scale;
    // The whole surface is scanned, so stray ink fails too. Red is due at 9 to 12 both ways for
    // scale 1, and at 8 to 15 for scale 2.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool in = x >= at && x < at + 4 * scale && y >= at && y < at + 4 * scale;
        ASSERT_EQ(s.dc->GetPixel(x, y), in ? red : white) << "scale " << scale << " at " << x << "," << y;
      }
    EXPECT_EQ(s.dc->GetTextColor(), text);
    EXPECT_EQ(s.dc->GetBkColor(), bk);
  }
}

TEST_F(QorDrawMarksTest, ArrowButtonsPointInsideTheirBox) {
  draw_test::DrawSurface s(20, 20);
  QorDraw draw;
  win::RECT box{0, 0, 9, 9};
  draw.DrawArrowButton(s.dc.get(), &box, gdi::RGB(0, 0, 0), 0xFFFFFFFF, 3, false);
  // Up: the apex on top at the centre, the base on the bottom, 2 pixels in.
  EXPECT_EQ(s.dc->GetPixel(4, 2), gdi::RGB(0, 0, 0));
  EXPECT_EQ(s.dc->GetPixel(2, 7), gdi::RGB(0, 0, 0));
  EXPECT_EQ(s.dc->GetPixel(7, 7), gdi::RGB(0, 0, 0));
  // Rows and columns 1 and 8 must stay white, which keeps the arrow within 2 to 7. It also shows
  // that the fill value 0xFFFFFFFF draws no box.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(s.dc->GetPixel(i, 1), gdi::RGB(255, 255, 255)) << i;
    EXPECT_EQ(s.dc->GetPixel(1, i), gdi::RGB(255, 255, 255)) << i;
    EXPECT_EQ(s.dc->GetPixel(i, 8), gdi::RGB(255, 255, 255)) << i;
    EXPECT_EQ(s.dc->GetPixel(8, i), gdi::RGB(255, 255, 255)) << i;
  }
  // With a fill the box is drawn; a wide box is made square first.
  win::RECT wide{0, 10, 20, 19};
  draw.DrawArrowButton(s.dc.get(), &wide, gdi::RGB(0, 0, 0), gdi::RGB(0, 255, 0), 1, false);
  // x = 1 lies outside the centred 9-pixel square, which starts at (20 - 9) / 2 = 5, so the fill
  // covers the whole box and only the arrow uses the square.
  EXPECT_EQ(s.dc->GetPixel(1, 11), gdi::RGB(0, 255, 0));
  EXPECT_EQ(s.dc->GetPixel(7, 12), gdi::RGB(0, 0, 0));  // the arrow's left edge, 5 + 2 in
  EXPECT_EQ(s.dc->GetPixel(6, 12), gdi::RGB(0, 255, 0));
}

TEST_F(QorDrawMarksTest, ToolbarIconsComeFromTheirCells) {
  draw_test::DrawSurface s(60, 60);
  // 28 and -1 lie just outside the icon range 0 to 27, and must make no DC call at all.
  QorDraw::DrawKwbIcons(s.dc.get(), 28, 0, 0, 1, 0);
  QorDraw::DrawKwbIcons(s.dc.get(), -1, 0, 0, 1, 0);
  EXPECT_EQ(s.Log(), "");

  QorDraw::DrawKwbIcons(s.dc.get(), 1, 0, 0, 1, 1);
  std::vector<std::string> blits = Calls(s, "BitBlt");
  ASSERT_EQ(blits.size(), 2u) << s.Log();
  // Cells are 23 pixels apart and start at 2: icon 1 is at 2 + 23 = 25, icon 2 at 2 + 46 = 48. The
  // order matters: SRCPAINT whitens the icon's shape, then SRCAND lays the colours into it.
  EXPECT_NE(blits[0].find("(0,0 19x19) src=(25,2) rop=SRCPAINT"), std::string::npos) << blits[0];
  EXPECT_NE(blits[1].find("(0,0 19x19) src=(25,2) rop=SRCAND"), std::string::npos) << blits[1];
  // The cell's green square fills the 19 x 19 place exactly.
  EXPECT_EQ(s.dc->GetPixel(0, 0), gdi::RGB(0, 0xC0, 0));
  EXPECT_EQ(s.dc->GetPixel(18, 18), gdi::RGB(0, 0xC0, 0));
  EXPECT_EQ(s.dc->GetPixel(19, 19), gdi::RGB(255, 255, 255));

  s.log->Clear();
  QorDraw::DrawKwbIcons(s.dc.get(), 2, 20, 20, 2, 0);
  std::vector<std::string> stretches = Calls(s, "StretchBlt");
  ASSERT_EQ(stretches.size(), 2u) << s.Log();
  EXPECT_NE(stretches[0].find("(20,20 38x38) src=(48,2 19x19) rop=SRCPAINT"), std::string::npos)
      << stretches[0];
}

// At scales 2 and 3 an icon is its scale-1 picture with every pixel made
// s x s: the same cell of the strip, not pieces of its neighbours.
TEST_F(QorDrawMarksTest, LargerIconsAreTheScaleOnePictureEnlarged) {
  // 0 and 27 are the two ends of the strip, where a wrongly scaled source offset shows up
  // differently than in the middle.
  for (const int icon : {0, 2, 27}) {
    for (const int scale : {2, 3}) {
      draw_test::DrawSurface one(19, 19), big(19 * scale, 19 * scale);
      // The blits combine with what is already there, so both surfaces start red and pixels the
      // icon leaves alone are compared as well.
      one.dc->FillSolidRect(0, 0, 19, 19, gdi::RGB(255, 0, 0));
      big.dc->FillSolidRect(0, 0, 19 * scale, 19 * scale, gdi::RGB(255, 0, 0));
      QorDraw::DrawKwbIcons(one.dc.get(), icon, 0, 0, 1, 0);
      QorDraw::DrawKwbIcons(big.dc.get(), icon, 0, 0, scale, 0);
      int differing = 0;
      // Integer division maps each block back to its source pixel: at scale 3, x = 3, 4 and 5 all
      // compare with x = 1.
      for (int y = 0; y < 19 * scale; ++y)
        for (int x = 0; x < 19 * scale; ++x)
          differing += big.dc->GetPixel(x, y) != one.dc->GetPixel(x / scale, y / scale);
      EXPECT_EQ(differing, 0) << "icon " << icon << " at scale " << scale;
    }
  }
}

TEST_F(QorDrawMarksTest, UnderlinedNumbers) {
  // The test face is 6 x 12 pixels a character.
  const struct {
    const char* text;
    // When true, a leading + or - is drawn as a 12 x 12 mark and the digits start 11 pixels later,
    // at 61; when false it stays in the text, as in "+1".
    bool sign;
    win::UINT align;
    // Pieces that must occur somewhere in the log, in whatever order. The point is not drawn: "12"
    // and "34" are 12 pixels each, so the pair starts at 50, 50 - 12 = 38 or 50 - 24 = 26 by
    // alignment, and the line under the decimals is at 5 + 12 - 1 = 16.
    std::vector<std::string> calls;
  } cases[] = {
      {"12.34",
       false,
       gdi::TA_LEFT,
       {"ExtTextOut (50,5) at=(50,5) opts=0 \"12\"", "ExtTextOut (62,5) at=(62,5) opts=0 \"34\"",
        "LineTo (62,16)-(74,16)"}},
      {"12.34",
       false,
       gdi::TA_CENTER,
       {"ExtTextOut (38,5) at=(38,5) opts=0 \"12\"", "ExtTextOut (50,5) at=(50,5) opts=0 \"34\"",
        "LineTo (50,16)-(62,16)"}},
      {"12.34",
       false,
       gdi::TA_RIGHT,
       {"ExtTextOut (26,5) at=(26,5) opts=0 \"12\"", "ExtTextOut (38,5) at=(38,5) opts=0 \"34\"",
        "LineTo (38,16)-(50,16)"}},
      {"+1.5",
       true,
       gdi::TA_LEFT,
       {"ExtTextOut (61,5) at=(61,5) opts=0 \"1\"", "ExtTextOut (67,5) at=(67,5) opts=0 \"5\"",
        "BitBlt (50,4 12x12) src=(72,0)", "BitBlt (50,4 12x12) src=(84,0)", "LineTo (67,16)-(73,16)"}},
      {"-1.5", true, gdi::TA_LEFT, {"ExtTextOut (61,5)", "BitBlt (50,4 12x12) src=(48,0)"}},
      {"+1.5", false, gdi::TA_LEFT, {"ExtTextOut (50,5) at=(50,5) opts=0 \"+1\""}},
      {"100", false, gdi::TA_CENTER, {"ExtTextOut (50,5) at=(41,5) opts=0 \"100\""}},
  };
  for (const auto& c : cases) {
    draw_test::DrawSurface s(100, 30);
    QorDraw draw;
    s.dc->SetTextAlign(c.align);
    draw.DrawUL(s.dc.get(), 50, 5, c.text, c.sign);
    // The split parts are placed at computed left edges, so the caller's alignment has to be back
    // afterwards.
    EXPECT_EQ(s.dc->GetTextAlign(), c.align);
    const std::string log = s.Log();
    for (const std::string& call : c.calls)
      EXPECT_NE(log.find(call), std::string::npos) << c.text << ": " << call << "\n" << log;
    // The search above proves only that calls are present; the missing underline of a number
    // without a point needs its own check.
    if (std::string(c.text) == "100") {
      EXPECT_EQ(Calls(s, "LineTo").size(), 0u) << log;
    }
  }
  draw_test::DrawSurface s(10, 10);
  QorDraw().DrawUL(s.dc.get(), 0, 0, nullptr, true);
  EXPECT_EQ(s.Log(), "");
}

TEST_F(QorDrawMarksTest, AxisTicksKeepThreeTextHeightsApart) {
  draw_test::DrawSurface s(200, 60);
  // Ten steps over 100 pixels are 10 pixels each. Three heights of 12 need 36, so every fourth
  // step is labelled: 0, 40 and 80.
  QorDraw::DrawAxis(s.dc.get(), true, win::POINT{0, 20}, win::POINT{100, 20}, 0, 100, 10, nullptr,
                    0xFFFFFFFF, nullptr, false, 12);
  std::vector<std::string> labels = Calls(s, "ExtTextOut");
  ASSERT_EQ(labels.size(), 3u) << s.Log();
  // Labels are centred on their tick, 3 pixels below the axis: "0.00" is 24 wide and starts at 0 -
  // 12, "40.00" is 30 wide and starts at 40 - 15 = 25.
  EXPECT_NE(labels[0].find("(0,23) at=(-12,23) opts=0 \"0.00\""), std::string::npos) << labels[0];
  EXPECT_NE(labels[1].find("(40,23) at=(25,23) opts=0 \"40.00\""), std::string::npos) << labels[1];
  EXPECT_NE(labels[2].find("\"80.00\""), std::string::npos) << labels[2];
  EXPECT_NE(labels[0].find("color=#0000FF"), std::string::npos) << labels[0];  // the style's AXIS

  // An empty range spans low .. low + 0.01: the second tick lies half way.
  s.log->Clear();
  QorDraw::DrawAxis(s.dc.get(), false, win::POINT{150, 50}, win::POINT{150, 0}, 5, 5, 2, "P", 0x000000FF,
                    nullptr, false, 1);
  labels = Calls(s, "ExtTextOut");
  // The title is logged first, then the two tick labels, 3 pixels left of the axis at 150 - 3 =
  // 147.
  ASSERT_EQ(labels.size(), 3u) << s.Log();
  EXPECT_NE(labels[0].find("\"P\""), std::string::npos) << labels[0];
  EXPECT_NE(labels[1].find("(147,50)"), std::string::npos) << labels[1];
  EXPECT_NE(labels[1].find("\"5.00\""), std::string::npos) << labels[1];
  // Half of the 50-pixel axis is y = 25; 26 is accepted too because the tick position comes from a
  // rounded fraction.
  EXPECT_TRUE(labels[2].find("(147,25)") != std::string::npos ||
              labels[2].find("(147,26)") != std::string::npos)
      << labels[2];
  EXPECT_EQ(s.dc->GetTextAlign(), gdi::TA_LEFT);
  EXPECT_EQ(s.dc->GetBkMode(), gdi::OPAQUE);
}

}  // namespace
