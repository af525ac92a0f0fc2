// sDCStats: a device context's text state recorded on construction (text
// and background colours, background mode, the selected font's LOGFONT) and
// put back on destruction, with the working font the rich-text tags draw
// in. Fonts selected through the record are owned by it; the font the first
// of them displaced is selected back at the end. UI thread only.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "qor_skin_export.h"

namespace qor_skin {

struct QOR_SKIN_API sDCStats {
  explicit sDCStats(mfc::CDC* dc);
  virtual ~sDCStats();
  sDCStats(const sDCStats&) = delete;
  sDCStats& operator=(const sDCStats&) = delete;

  // Makes a font of `font` the working one and selects it; false when it
  // cannot be made (the DC's font then stays).
  bool SelectFont(const gdi::LOGFONT& font);
  // Selects a font the record does not own (a style's).
  void SelectForeignFont(const mfc::CFont* font);

  mfc::CDC* dc_;
  int percent_ = 100;
  gdi::COLORREF text_color_ = 0;
  gdi::COLORREF bk_color_ = 0;
  int bk_mode_ = 0;
  gdi::LOGFONT font_{};
  mfc::CFont work_font_;
  gdi::HGDIOBJ old_font_ = nullptr;
  int line_height_ = -1;
};

}  // namespace qor_skin
