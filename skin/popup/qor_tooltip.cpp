/*
 * Measures and paints a tip text line by line. CalcSize and OnPaint both split the text through
 * Lines and select the same font, so a window sized by the one fits what the other draws; keep the
 * two in step. The constructor registers the window class, so it exists before the owner creates
 * the window.
 */
#include "skin/popup/qor_tooltip.h"

#include <algorithm>

#include "platform/mfc/client_dc.h"
#include "platform/mfc/module_state.h"
#include "platform/win/window.h"
#include "skin/style/qor_style_mgr.h"

using mfc::CWnd;
QOR_IMPLEMENT_DYNCREATE(QorToolTip, CWnd)

QorToolTip::QorToolTip() : font_(qor_skin::QorStyleMgr::GetInstance()->GetFont("STD")) {
  win::WNDCLASS wc{};
  wc.style = win::CS_SAVEBITS | win::CS_HREDRAW;
  wc.lpfnWndProc = &win::DefWindowProc;
  wc.hInstance = mfc::AfxGetInstanceHandle();
  wc.lpszClassName = "TOOLTIPS";
  win::RegisterClass(&wc);  // a second registration fails harmlessly
}

// "ab\r\n\r\n\ncdef\n" gives "ab" and "cdef": after each line the search jumps over the whole run
// of breaks, and a trailing run ends the loop. Neither break byte can be part of a GBK character.
std::vector<std::string> QorToolTip::Lines() const {
  std::vector<std::string> lines;
  const std::string text(text_.GetString(), static_cast<size_t>(text_.GetLength()));
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    const size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > at) lines.push_back(text.substr(at, stop - at));
    at = text.find_first_not_of("\r\n", stop);
    if (at == std::string::npos) break;
  }
  return lines;
}

bool QorToolTip::CalcSize(int size[2]) {
  // On failure `size` is left untouched.
  if (text_.GetLength() > 4095) return false;
  mfc::CDC dc;  // measuring needs no window
  if (!dc.CreateCompatibleDC(nullptr)) return false;
  mfc::CFont* old = font_ ? dc.SelectObject(const_cast<mfc::CFont*>(font_)) : nullptr;
  int width = 0, height = 0;
  for (const std::string& line : Lines()) {
    const mfc::CSize extent = dc.GetTextExtent(line.c_str(), static_cast<int>(line.size()));
    width = std::max(width, static_cast<int>(extent.cx));
    height += extent.cy;
  }
  if (old) dc.SelectObject(old);
  // Room for the margins OnPaint uses: 5 pixels left and right, 3 above and below.
  size[0] = width + 10;
  size[1] = height + 6;
  return true;
}

void QorToolTip::OnPaint() {
  mfc::CPaintDC dc(this);
  mfc::CRect r;
  GetClientRect(&r);
  dc.FillSolidRect(&r, BackColor);
  mfc::CPen pen(gdi::PS_SOLID, 1, FrameColor);
  mfc::CPen* old_pen = dc.SelectObject(&pen);
  // LineTo leaves out its end point, and the client rectangle's right and bottom lie one pixel
  // outside, hence the - 1.
  dc.MoveTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.top);
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.LineTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  const gdi::COLORREF old_color = dc.SetTextColor(TextColor);
  const int old_mode = dc.SetBkMode(gdi::TRANSPARENT);
  mfc::CFont* old_font = font_ ? dc.SelectObject(const_cast<mfc::CFont*>(font_)) : nullptr;
  int y = 3;
  for (const std::string& line : Lines()) {
    dc.TextOut(5, y, line.c_str(), static_cast<int>(line.size()));
    y += dc.GetTextExtent(line.c_str(), static_cast<int>(line.size())).cy;
  }
  if (old_font) dc.SelectObject(old_font);
  dc.SetBkMode(old_mode);
  dc.SetTextColor(old_color);
  dc.SelectObject(old_pen);
}
