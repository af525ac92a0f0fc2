/*
 * Parses the text once and runs its elements through their handlers twice: first with draw_ at 0
 * to collect widths, then with draw_ at 1 to draw them side by side. Tags take effect in both
 * passes, because a font tag changes the width of the text after it. Each pass has its own
 * sDCStats, and the first ends with its block before the second is made.
 */
#include "skin/draw/qor_draw.h"
#include "skin/draw/rich_text_internal.h"

namespace qor_skin {

win::DWORD QorDraw::DrawRichText(mfc::CDC* dc, const win::RECT* rect, int lines, const char* text,
                                 mfc::CRect margins, win::UINT, int percent) {
  if (!dc || !rect || !text) return 0;
  std::vector<DrawFormatText> elements = ParseRichText(text);
  mfc::CRect area(rect->left + margins.left, rect->top + margins.top, rect->right - margins.right,
                  rect->bottom - margins.bottom);
  if (lines < 1) lines = 1;
  // The overload without a count passes -1, which becomes one line of the full height; 40 pixels
  // for 3 lines give 13 each.
  const int line_height = area.Height() / lines;
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;

  int total = 0;
  {
    sDCStats stats(dc);
    stats.percent_ = percent;
    stats.line_height_ = line_height;
    for (DrawFormatText& element : elements) {
      element.draw_ = 0;
      if (RichTextHandler handler = FindRichTextHandler(element.name_)) handler(stats, element);
      total += element.width_;
    }
  }

  int x = area.left;
  const win::UINT align = dc->GetTextAlign();
  // In a 100-pixel area a total of 40 starts 30 pixels in when centred and 60 when right-aligned.
  // A total that fills or exceeds the area starts at the left.
  if (total < area.Width()) {
    if (align == gdi::TA_CENTER)
      x = area.left + (area.Width() - total) / 2;
    else if (align == gdi::TA_RIGHT)
      x = area.right - total;
  }

  sDCStats stats(dc);
  stats.percent_ = percent;
  stats.line_height_ = line_height;
  for (DrawFormatText& element : elements) {
    element.rect_ = win::RECT{x, area.top, x + element.width_, area.bottom};
    element.draw_ = 1;
    if (RichTextHandler handler = FindRichTextHandler(element.name_)) handler(stats, element);
    x += element.width_;
  }
  return 0;
}

win::DWORD QorDraw::DrawRichText(mfc::CDC* dc, const win::RECT* rect, const char* text,
                                 mfc::CRect margins, win::UINT reserved, int percent) {
  return DrawRichText(dc, rect, -1, text, margins, reserved, percent);
}

}  // namespace qor_skin
