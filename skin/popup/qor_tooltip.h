// QorToolTip: a small popup window of class "TOOLTIPS" showing a multi-line
// GBK text (lines split at any run of carriage returns and line feeds)
// in fixed colours, painted into its window's surface. The owner creates,
// places, shows and hides it with the ordinary window calls; a text longer
// than 4,095 bytes, or an empty one, is never shown. The font is the
// style's "STD" at construction (the DC's when the style has none).
// UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/string.h"
#include "platform/mfc/wnd.h"
#include "qor_skin_export.h"

class QOR_SKIN_API QorToolTip : public mfc::CWnd {
  QOR_DECLARE_DYNCREATE(QorToolTip)
 public:
  QorToolTip();

  void SetTipText(const mfc::CString& text) { text_ = text; }
  const mfc::CString& GetTipText() const { return text_; }

  // Width and height the text needs; false for a text over 4,095 bytes.
  bool CalcSize(int size[2]);

  gdi::COLORREF FrameColor = 0x0000FFFF;
  gdi::COLORREF BackColor = 0x00000000;
  gdi::COLORREF TextColor = 0x00FFFFFF;

 protected:
  void OnPaint() override;

 private:
  std::vector<std::string> Lines() const;

  mfc::CString text_;
  const mfc::CFont* font_;
};
