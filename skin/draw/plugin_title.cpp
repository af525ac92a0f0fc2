/*
 * Measures and paints a title band whose height is the style font's tmHeight plus 2 in both the
 * height query and the painting, so a caller that reserves the queried height gets the space the
 * fill covers.
 */
#include "skin/draw/plugin_title.h"

#include "base/text/text.h"
#include "platform/gdi/draw_text.h"
#include "skin/draw/style_lookup_internal.h"

namespace qor_skin {

namespace {

// tmHeight of the title font on the DC, the DC's font put back; 0 without one.
int TitleFontHeight(mfc::CDC* dc) {
  const mfc::CFont* font = StyleFont("PLUG_TITLE");
  if (!dc || !font || !font->GetSafeHandle()) return 0;
  gdi::HGDIOBJ old = SelectStyleObject(dc, font);
  gdi::TEXTMETRIC metrics{};
  const bool ok = dc->GetTextMetrics(&metrics);
  dc->SelectObject(old);
  return ok ? metrics.tmHeight : 0;
}

}  // namespace

int PluginTitle::GetAreaHeight(mfc::CDC* dc) const {
  if (!dc || !StyleFont("PLUG_TITLE")) return 0;
  return TitleFontHeight(dc) + 2;
}

void PluginTitle::Draw(mfc::CDC* dc, const mfc::CRect& rect) const {
  const mfc::CFont* font = StyleFont("PLUG_TITLE");
  if (!dc || !font) return;
  // The bottom comes from the font and not from rect.bottom: a tmHeight of 16 gives an 18-row band
  // however tall the rectangle is.
  win::RECT band{rect.left, rect.top, rect.right, rect.top + TitleFontHeight(dc) + 2};
  dc->FillSolidRect(&band, StyleColor("PLUG_TITLE_BGCOLOR"));
  const gdi::COLORREF old_color = dc->SetTextColor(StyleColor("PLUG_TITLE_TEXT"));
  gdi::HGDIOBJ old_font = SelectStyleObject(dc, font);
  // The wide text call bypasses the DC object and works on the raw output handle, so the text
  // needs one.
  if (dc->m_hDC && !text_.empty()) {
    std::u16string wide = qor_base::text::Utf8toUtf16(text_.c_str());
    gdi::DrawTextW(dc->m_hDC, wide.c_str(), static_cast<int>(wide.size()), &band,
                   gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_CENTER);
  }
  dc->SelectObject(old_font);
  dc->SetTextColor(old_color);
}

}  // namespace qor_skin
