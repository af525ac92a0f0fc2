// A scene of text, kept as a reference picture (data/text_scene.png, looked
// at when it was made; QOR_UPDATE_SCENE=1 writes it anew): Chinese and Latin
// text at several sizes, opaque and transparent, in every alignment, laid out
// by TextOut, ExtTextOut and DrawText. The upper half is drawn in the test
// face and must match exactly; the lower half in the installed faces, where
// a later release of a font may move a few pixels, within a counted
// tolerance.
#include <gtest/gtest.h>

#include <string>

#include "canvas.h"
#include "platform/testing/reference_picture.h"

namespace {

using namespace gditest;

constexpr int kWidth = 480, kHalf = 150;

HFONT Font(const char* face, int height, LONG weight = FW_NORMAL, BYTE underline = 0,
           BYTE quality = DEFAULT_QUALITY) {
  return CreateFont(height, 0, 0, 0, weight, 0, underline, 0, GB2312_CHARSET, 0, 0, quality, 0, face);
}

void Mark(HDC dc, int x, int y) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(230, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x - 3, y, nullptr);
  LineTo(dc, x + 4, y);
  MoveToEx(dc, x, y - 3, nullptr);
  LineTo(dc, x, y + 4);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// One half: the same layout in the given faces.
void DrawHalf(HDC dc, int top, const char* small_face, const char* large_face) {
  RECT band{0, top, kWidth, top + kHalf};
  HBRUSH back = CreateSolidBrush(RGB(250, 250, 240));
  FillRect(dc, &band, back);
  DeleteObject(back);
  // Every alignment around marked reference points.
  const UINT horizontal[] = {TA_LEFT, TA_CENTER, TA_RIGHT};
  const UINT vertical[] = {TA_TOP, TA_BASELINE, TA_BOTTOM};
  HFONT small = Font(small_face, -12);
  HGDIOBJ old = SelectObject(dc, small);
  SetTextColor(dc, RGB(20, 20, 120));
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) {
      int x = 60 + h * 100, y = top + 14 + v * 22;
      SetTextAlign(dc, horizontal[h] | vertical[v]);
      SetBkMode(dc, (h + v) % 2 ? TRANSPARENT : OPAQUE);
      SetBkColor(dc, RGB(255, 230, 150));
      TextOut(dc, x, y, "浦发Ag", 6);
      Mark(dc, x, y);
    }
  }
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SelectObject(dc, old);
  DeleteObject(small);
  // Sizes, weights and lines, opaque and transparent.
  int y = top + 76;
  int x = 4;
  const int sizes[] = {-12, -16, 20};
  for (int i = 0; i < 3; ++i) {
    HFONT f = Font(large_face, sizes[i], i == 1 ? FW_BOLD : FW_NORMAL, i == 2 ? 1 : 0);
    old = SelectObject(dc, f);
    SetBkMode(dc, i == 1 ? OPAQUE : TRANSPARENT);
    SetBkColor(dc, RGB(200, 235, 255));
    SetTextColor(dc, RGB(0, 90, 0));
    std::u16string text = u"成交量 Vol 12.5%";
    TextOutW(dc, x, y, text.data(), static_cast<int>(text.size()));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    x += size.cx + 8;
    SelectObject(dc, old);
    DeleteObject(f);
  }
  // DrawText: a centred single line, a broken paragraph, an end ellipsis and
  // a clipped ExtTextOut with its own advances.
  HFONT f = Font(large_face, -14);
  old = SelectObject(dc, f);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  HBRUSH frame = CreateSolidBrush(RGB(160, 160, 160));
  RECT one{4, top + 100, 120, top + 146};
  FrameRect(dc, &one, frame);
  DrawText(dc, "居中 &Center", -1, &one, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT para{126, top + 100, 250, top + 146};
  FrameRect(dc, &para, frame);
  DrawTextW(dc, u"上证指数收盘上涨 word breaks here", -1, &para, DT_WORDBREAK | DT_RIGHT);
  RECT cut{256, top + 100, 360, top + 120};
  FrameRect(dc, &cut, frame);
  DrawTextW(dc, u"深证成指 ellipsis at the end", -1, &cut, DT_END_ELLIPSIS | DT_SINGLELINE);
  RECT clip{366, top + 100, 440, top + 120};
  SetBkColor(dc, RGB(255, 200, 200));
  const int dx[] = {14, 14, 14, 14, 9, 9, 9, 9, 9, 9};
  ExtTextOutW(dc, 370, top + 103, ETO_OPAQUE | ETO_CLIPPED, &clip, u"涨跌幅度 +3.25", 10, dx);
  DeleteObject(frame);
  SelectObject(dc, old);
  DeleteObject(f);
}

TEST(TextScene, MatchesItsReferencePicture) {
  Canvas c(kWidth, 2 * kHalf);
  DrawHalf(c.dc(), 0, qor_platform::kTestFace, qor_platform::kTestFace);
  DrawHalf(c.dc(), kHalf, "宋体", "微软雅黑");
  gdi::Bitmap px(0, 0);
  ASSERT_TRUE(qor_platform::CopyBitmapPixels(c.bitmap(), &px));
  gdi::Bitmap want(0, 0);
  ASSERT_TRUE(qor_test::LoadReferencePicture(
      px, std::string(QOR_SOURCE_DIR) + "/platform/gdi/tests/data/text_scene.png", &want));
  int test_face = 0, installed = 0;
  for (int y = 0; y < px.height(); ++y) {
    for (int x = 0; x < px.width(); ++x) {
      if (want.GetPixel(x, y) == px.GetPixel(x, y)) continue;
      (y < kHalf ? test_face : installed) += 1;
    }
  }
  EXPECT_EQ(test_face, 0) << "pixels of the test face's half that differ";
  // One glyph in twenty redrawn by a later font release stays within this.
  EXPECT_LE(installed, kWidth * kHalf / 100) << "pixels of the installed faces' half that differ";
}

}  // namespace
