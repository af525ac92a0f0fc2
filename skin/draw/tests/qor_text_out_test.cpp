// UTF-8 text output: it draws and measures as the GBK calls do for text both
// code pages hold, keeps characters GBK lacks, does nothing without a DC, a
// handle or a text, and carries window captions in UTF-8.
#include "skin/draw/qor_text_out.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/bitmaps.h"
#include "platform/mfc/wnd.h"
#include "skin/draw/memo_dc.h"

namespace {

using qor_skin::CMemoDC;
using qor_skin::QorTextOut;

class QorTextOutTest : public ::testing::Test {
 protected:
  QorTextOutTest() {
    font_.CreateFont(-16, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
    for (CMemoDC* dc : {&ours_, &gbk_}) {
      dc->SelectObject(&font_);
      dc->SetBkMode(gdi::TRANSPARENT);
    }
  }

  static std::string Pixels(CMemoDC& dc) {
    std::string out;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 80; ++x) out += dc.GetPixel(x, y) == gdi::RGB(255, 255, 255) ? '.' : '#';
    return out;
  }

  // A target holding a 32-bit bitmap, so that the surfaces are 32-bit too.
  struct Target {
    Target() {
      bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
      dc.CreateCompatibleDC(nullptr);
      dc.SelectObject(&bitmap);
    }
    mfc::CBitmap bitmap;
    mfc::CDC dc;
  } target_;
  mfc::CFont font_;
  CMemoDC ours_{&target_.dc, 80, 24, gdi::RGB(255, 255, 255)};
  CMemoDC gbk_{&target_.dc, 80, 24, gdi::RGB(255, 255, 255)};
};

TEST_F(QorTextOutTest, DrawsAndMeasuresAsTheGbkCalls) {
  QorTextOut out(&ours_);
  ASSERT_TRUE(out.DrawString(2, 3, u8"中文Ag"));
  ASSERT_TRUE(gbk_.TextOut(2, 3, "中文Ag", 6));
  EXPECT_NE(Pixels(ours_).find('#'), std::string::npos);
  EXPECT_EQ(Pixels(ours_), Pixels(gbk_));
  EXPECT_EQ(out.GetTextExtent(u8"中文Ag"), gbk_.GetTextExtent("中文Ag", 6));
  EXPECT_EQ(QorTextOut::GetOutputTextExtent(&ours_, u8"中文Ag"), gbk_.GetOutputTextExtent("中文Ag", 6));

  win::RECT a{0, 0, 80, 24}, b = a;
  EXPECT_EQ(out.DrawString(u8"文", &a, gdi::DT_CENTER), gbk_.DrawText("文", 2, &b, gdi::DT_CENTER));
  EXPECT_EQ(Pixels(ours_), Pixels(gbk_));
  int widths[2] = {30, 30};
  int gbk_widths[3] = {20, 10, 30};  // a byte each: the double-byte character advances by 30
  ASSERT_TRUE(out.DrawString(0, 8, 0, nullptr, u8"文x", widths));
  ASSERT_TRUE(gbk_.ExtTextOut(0, 8, 0, nullptr, "文x", 3, gbk_widths));
  EXPECT_EQ(Pixels(ours_), Pixels(gbk_));

  // A character without a GBK form still measures as itself.
  const char* hangul = u8"한";
  EXPECT_GT(out.GetTextExtent(hangul).cx, 0);
  EXPECT_NE(out.GetTextExtent(hangul), out.GetTextExtent("?"));
}

TEST_F(QorTextOutTest, NothingWithoutADcAHandleOrAText) {
  const std::string blank = Pixels(ours_);
  QorTextOut out(&ours_);
  win::RECT r{0, 0, 80, 24};
  EXPECT_FALSE(out.DrawString(0, 0, ""));
  EXPECT_FALSE(out.DrawString(0, 0, nullptr));
  EXPECT_FALSE(out.DrawString(0, 0, 0, nullptr, "", nullptr));
  EXPECT_EQ(out.DrawString("", &r, 0), 0);
  EXPECT_EQ(out.DrawString("x", nullptr, 0), 0);
  EXPECT_EQ(Pixels(ours_), blank);
  EXPECT_EQ(out.GetTextExtent(""), mfc::CSize(0, 0));
  EXPECT_EQ(out.GetOutputTextExtent(nullptr), mfc::CSize(0, 0));

  mfc::CDC empty;  // no handles
  QorTextOut none(&empty);
  EXPECT_FALSE(none.DrawString(0, 0, "x"));
  EXPECT_EQ(none.GetTextExtent("x"), mfc::CSize(0, 0));
  QorTextOut null_dc(nullptr);
  EXPECT_FALSE(null_dc.DrawString(0, 0, "x"));
  EXPECT_EQ(QorTextOut::GetTextExtent(nullptr, "x"), mfc::CSize(0, 0));

  QorTextOut copy = out;  // copies the binding
  EXPECT_EQ(copy.GetTextExtent(u8"文"), out.GetTextExtent(u8"文"));
}

TEST(QorTextOutCaption, CaptionsInUtf8) {
  mfc::CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "", win::WS_POPUP, mfc::CRect(0, 0, 10, 10), nullptr, 0));
  std::string caption = "stale";
  QorTextOut::GetCaption(window, caption);
  EXPECT_EQ(caption, "");

  const std::string text = u8"行情 한 €";  // Hangul has no GBK form
  QorTextOut::SetCaption(window, text.c_str());
  QorTextOut::GetCaption(&window, caption);
  EXPECT_EQ(caption, text);
  char gbk[32];
  window.GetWindowText(gbk, sizeof gbk);
  EXPECT_STREQ(gbk, "行情 ? €");  // the GBK view of the same text

  QorTextOut::SetCaption(window, nullptr);  // nothing
  QorTextOut::GetCaption(window, caption);
  EXPECT_EQ(caption, text);
  QorTextOut::GetCaption(nullptr, caption);
  EXPECT_EQ(caption, "");
  mfc::CWnd no_window;
  caption = "stale";
  QorTextOut::GetCaption(no_window, caption);
  EXPECT_EQ(caption, "");
  window.DestroyWindow();
}

}  // namespace
