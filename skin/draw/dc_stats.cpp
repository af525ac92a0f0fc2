/*
 * Saves a device context's text state and restores it on destruction; both select methods remember
 * only the first font they displace, since that is the one to put back.
 */
#include "skin/draw/dc_stats.h"

#include <utility>

namespace qor_skin {

sDCStats::sDCStats(mfc::CDC* dc) : dc_(dc) {
  text_color_ = dc->GetTextColor();
  bk_color_ = dc->GetBkColor();
  bk_mode_ = dc->GetBkMode();
  if (const mfc::CFont* font = dc->GetCurrentFont()) font->GetLogFont(&font_);
}

sDCStats::~sDCStats() {
  // The original font returns first, because a font should not be deleted while selected into a
  // DC.
  if (old_font_) dc_->SelectObject(old_font_);
  dc_->SetTextColor(text_color_);
  dc_->SetBkColor(bk_color_);
  dc_->SetBkMode(bk_mode_);
  work_font_.DeleteObject();
}

bool sDCStats::SelectFont(const gdi::LOGFONT& font) {
  mfc::CFont next;
  if (!next.CreateFontIndirect(&font)) return false;
  gdi::HGDIOBJ replaced = dc_->SelectObject(next.GetSafeHandle());
  if (!old_font_) old_font_ = replaced;
  // The previous working font is no longer selected and may go.
  work_font_.DeleteObject();
  // Detach hands over the handle, so next's destructor does not delete the font just selected.
  work_font_.Attach(next.Detach());
  return true;
}

void sDCStats::SelectForeignFont(const mfc::CFont* font) {
  if (!font || !font->GetSafeHandle()) return;
  gdi::HGDIOBJ replaced = dc_->SelectObject(font->GetSafeHandle());
  if (!old_font_) old_font_ = replaced;
}

}  // namespace qor_skin
