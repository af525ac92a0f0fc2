// The static drawing routines: the dark-background test, colour mixing,
// width-limited text, selection and plug-in frames, shaded strips and
// percent bars, and the plug-in title band.
#include "skin/draw/qor_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "skin/draw/plugin_title.h"
#include "skin/draw/tests/draw_style.h"

namespace {

using qor_skin::PluginTitle;
using qor_skin::QorDraw;

class QorDrawTest : public draw_test::DrawStyle {};

TEST_F(QorDrawTest, DarkBackgroundIsAnAverageOf64OrLess) {
  draw_test::DrawSurface s(8, 8);
  const struct {
    const char* style;
    bool dark;
  } cases[] = {{"DARK64", true}, {"DARK65", true}, {"GREY65", false}, {"LIGHT", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(mgr_->LoadStyle(c.style), 1) << c.style;
    EXPECT_EQ(QorDraw::IsDarkBackground(s.dc.get()), c.dark) << c.style;
  }
}

TEST_F(QorDrawTest, MixesColoursByPercent) {
  draw_test::DrawSurface s(8, 8);
  EXPECT_EQ(QorDraw::MakeMixColor(s.dc.get(), gdi::RGB(255, 0, 0), gdi::RGB(0, 0, 255), 25),
            gdi::RGB(63, 0, 191));
  EXPECT_EQ(QorDraw::MakeMixColor(s.dc.get(), gdi::RGB(10, 20, 30), gdi::RGB(0, 0, 0), 100),
            gdi::RGB(10, 20, 30));
}

TEST_F(QorDrawTest, TextOutLimitWidthDrawsWhatFits) {
  draw_test::DrawSurface s(100, 20);
  int count = -1;
  win::RECT r{0, 0, 100, 20};
  EXPECT_EQ(QorDraw::TextOutLimitWidth(s.dc.get(), &r, u"abc", count, mfc::CRect(2, 1, 0, 0), false), 18);
  EXPECT_EQ(count, 3);
  EXPECT_NE(s.Log().find("(2,1)"), std::string::npos) << s.Log();

  // 36 pixels fit before the line feed, which stops the count.
  win::RECT narrow{0, 0, 60, 20};
  EXPECT_EQ(QorDraw::TextOutLimitWidth(s.dc.get(), &narrow, u"abcdef\nghij", count, mfc::CRect(), true),
            36);
  EXPECT_EQ(count, 6);
  // Without a line feed the count runs until the width is reached.
  EXPECT_EQ(QorDraw::TextOutLimitWidth(s.dc.get(), &narrow, u"abcdefghijklmn", count, mfc::CRect(), true),
            60);
  EXPECT_EQ(count, 10);

  // Right alignment draws at the area's right edge.
  s.log->Clear();
  s.dc->SetTextAlign(gdi::TA_RIGHT);
  QorDraw::TextOutLimitWidth(s.dc.get(), &r, u"ab", count, mfc::CRect(0, 0, 5, 0), false);
  EXPECT_NE(s.Log().find("(95,0)"), std::string::npos) << s.Log();
}

TEST_F(QorDrawTest, SelectionAndPluginFrames) {
  draw_test::DrawSurface s(20, 20);
  win::RECT r{2, 3, 12, 9};
  EXPECT_EQ(QorDraw::DrawPluginSelect(nullptr, &r, 0, -1, 0), -1);
  EXPECT_EQ(QorDraw::DrawPluginFrame(nullptr, &r), -1);
  EXPECT_EQ(QorDraw::DrawPluginSelect(s.dc.get(), &r, 0, -1, 0), 1);
  // A 1-pixel frame in PLUG_SELCOLOR with its right and bottom one pixel in.
  EXPECT_EQ(s.dc->GetPixel(2, 3), gdi::RGB(0, 255, 0));
  EXPECT_EQ(s.dc->GetPixel(11, 8), gdi::RGB(0, 255, 0));
  EXPECT_EQ(s.dc->GetPixel(12, 9), gdi::RGB(255, 255, 255));
  EXPECT_EQ(s.dc->GetPixel(5, 5), gdi::RGB(255, 255, 255));
  EXPECT_EQ(QorDraw::DrawPluginSelect(s.dc.get(), &r, 3, gdi::PS_DOT, 0x00FF0000), 3);

  EXPECT_EQ(QorDraw::DrawPluginFrame(s.dc.get(), &r), 1);
  EXPECT_EQ(s.dc->GetPixel(5, 5), gdi::RGB(0x20, 0x20, 0x20));
  EXPECT_EQ(s.dc->GetPixel(2, 3), gdi::RGB(0x80, 0x80, 0x80));
}

TEST_F(QorDrawTest, ShadedStripsRiseToTheThirdEighth) {
  draw_test::DrawSurface s(20, 4);
  const gdi::COLORREF colors[2] = {gdi::RGB(0, 0, 0), gdi::RGB(240, 100, 0)};
  QorDraw::Make3DColor(s.dc.get(), 8, colors, 2, 0);
  // c = 3: pixel 3 at full weight, 0 and 7 unweighted; above 224 stays.
  EXPECT_EQ(s.dc->GetPixel(0, 0), gdi::RGB(0, 0, 0));
  EXPECT_EQ(s.dc->GetPixel(3, 0), gdi::RGB(224, 224, 224));
  EXPECT_EQ(s.dc->GetPixel(7, 0), gdi::RGB(0, 0, 0));
  EXPECT_EQ(s.dc->GetPixel(11, 0), gdi::RGB(240, 224, 224));
  // Fewer than 3 pixels: the plain colours, not a division by zero.
  QorDraw::Make3DColor(s.dc.get(), 2, colors, 2, 1);
  EXPECT_EQ(s.dc->GetPixel(0, 1), gdi::RGB(0, 0, 0));
  EXPECT_EQ(s.dc->GetPixel(0, 2), gdi::RGB(240, 100, 0));
}

TEST_F(QorDrawTest, PercentBarsFillFromTheBottomOrTheLeft) {
  const gdi::COLORREF bar = gdi::RGB(255, 0, 0), rest = gdi::RGB(0, 0, 255),
                      white = gdi::RGB(255, 255, 255);
  {
    // An upright bar too narrow to shade: rest above pos, the bar below it
    // one pixel narrower.
    draw_test::DrawSurface s(10, 20);
    win::RECT r{0, 0, 3, 10};
    QorDraw::Draw3DPercentBar(s.dc.get(), &r, 4, bar, rest, 0);
    EXPECT_EQ(s.dc->GetPixel(2, 3), rest);
    EXPECT_EQ(s.dc->GetPixel(1, 4), bar);
    EXPECT_EQ(s.dc->GetPixel(2, 4), white);
    EXPECT_EQ(s.dc->GetPixel(1, 9), bar);
  }
  {
    // A split below the bottom leaves no bar to draw.
    draw_test::DrawSurface s(10, 20);
    win::RECT r{0, 0, 3, 10};
    QorDraw::Draw3DPercentBar(s.dc.get(), &r, 15, bar, rest, 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 10; ++x) EXPECT_NE(s.dc->GetPixel(x, y), bar) << x << "," << y;
  }
  {
    // A lying shaded bar: the strips stretched, lightest a third of the way down.
    draw_test::DrawSurface s(40, 10);
    win::RECT r{0, 0, 30, 8};
    QorDraw::Draw3DPercentBar(s.dc.get(), &r, 10, bar, rest, 1);
    EXPECT_EQ(s.dc->GetPixel(5, 0), bar);
    EXPECT_EQ(s.dc->GetPixel(5, 3), gdi::RGB(255, 224, 224));
    EXPECT_EQ(s.dc->GetPixel(20, 0), rest);
    EXPECT_EQ(s.dc->GetPixel(20, 3), gdi::RGB(224, 224, 255));
    // A split left of the left edge: no bar part.
    QorDraw::Draw3DPercentBar(s.dc.get(), &r, -5, rest, rest, 1);
    EXPECT_EQ(s.dc->GetPixel(5, 0), rest);
  }
}

TEST_F(QorDrawTest, PluginTitleBandInTheTitleFont) {
  draw_test::DrawSurface s(100, 30);
  PluginTitle title(u8"行情");
  EXPECT_EQ(title.GetAreaHeight(nullptr), 0);
  EXPECT_EQ(title.GetAreaHeight(s.dc.get()), 14);
  EXPECT_EQ(PluginTitle(nullptr).GetText(), "");
  const gdi::COLORREF before = s.dc->GetTextColor();
  title.Draw(s.dc.get(), mfc::CRect(0, 5, 100, 30));
  EXPECT_EQ(s.dc->GetPixel(1, 5), gdi::RGB(0, 0, 0x40));
  EXPECT_EQ(s.dc->GetPixel(1, 18), gdi::RGB(0, 0, 0x40));
  EXPECT_EQ(s.dc->GetPixel(1, 19), gdi::RGB(255, 255, 255));
  EXPECT_EQ(s.dc->GetTextColor(), before);
  const std::string log = s.Log();
  EXPECT_NE(log.find(u8"\"行情\""), std::string::npos) << log;
  EXPECT_NE(log.find("color=#FFFF00"), std::string::npos) << log;
}

}  // namespace
