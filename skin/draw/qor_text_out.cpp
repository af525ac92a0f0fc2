/*
 * Turns each UTF-8 text into UTF-16 and passes it, with its length in units, to a wide GDI call
 * that draws or measures it. Every DC call first checks the handle that Output or Attribute takes
 * from the CDC, so a null DC and a null handle end the same way. The two extent calls share Extent
 * and differ only in that handle. The caption calls convert window titles in both directions.
 */
#include "skin/draw/qor_text_out.h"

#include <string>

#include "base/text/text.h"
#include "platform/gdi/draw_text.h"
#include "platform/gdi/text.h"
#include "platform/win/window.h"

namespace qor_skin {

namespace {

// The order matters: the pointer is tested before its first character is read.
bool Usable(gdi::HDC handle, const char* text) { return handle && text && *text; }

gdi::HDC Output(mfc::CDC* dc) { return dc ? dc->m_hDC : nullptr; }
gdi::HDC Attribute(mfc::CDC* dc) { return dc ? dc->m_hAttribDC : nullptr; }

mfc::CSize Extent(gdi::HDC handle, const char* text) {
  if (!Usable(handle, text)) return mfc::CSize(0, 0);
  std::u16string wide = qor_base::text::Utf8toUtf16(text);
  win::SIZE size{0, 0};
  if (!gdi::GetTextExtentPoint32W(handle, wide.c_str(), static_cast<int>(wide.size()), &size))
    return mfc::CSize(0, 0);
  return mfc::CSize(size.cx, size.cy);
}

}  // namespace

win::BOOL QorTextOut::DrawString(mfc::CDC* dc, int x, int y, const char* text) {
  if (!Usable(Output(dc), text)) return win::FALSE;
  std::u16string wide = qor_base::text::Utf8toUtf16(text);
  return gdi::TextOutW(dc->m_hDC, x, y, wide.c_str(), static_cast<int>(wide.size()));
}

// A character outside the basic plane is two UTF-16 units, so it needs two entries in widths.
win::BOOL QorTextOut::DrawString(mfc::CDC* dc, int x, int y, win::UINT options, const win::RECT* rect,
                                 const char* text, int* widths) {
  if (!Usable(Output(dc), text)) return win::FALSE;
  std::u16string wide = qor_base::text::Utf8toUtf16(text);
  return gdi::ExtTextOutW(dc->m_hDC, x, y, options, rect, wide.c_str(),
                          static_cast<win::UINT>(wide.size()), widths);
}

int QorTextOut::DrawString(mfc::CDC* dc, const char* text, win::RECT* rect, win::UINT format) {
  if (!Usable(Output(dc), text) || !rect) return 0;
  std::u16string wide = qor_base::text::Utf8toUtf16(text);
  return gdi::DrawTextW(dc->m_hDC, wide.c_str(), static_cast<int>(wide.size()), rect, format);
}

mfc::CSize QorTextOut::GetTextExtent(mfc::CDC* dc, const char* text) {
  return Extent(Attribute(dc), text);
}

mfc::CSize QorTextOut::GetOutputTextExtent(mfc::CDC* dc, const char* text) {
  return Extent(Output(dc), text);
}

void QorTextOut::SetCaption(mfc::CWnd* window, const char* text) {
  if (!window || !text) return;
  win::SetWindowTextW(window->GetSafeHwnd(), qor_base::text::Utf8toUtf16(text).c_str());
}

void QorTextOut::GetCaption(mfc::CWnd* window, std::string& out) {
  out.clear();
  win::HWND hwnd = window ? window->GetSafeHwnd() : nullptr;
  if (!hwnd) return;
  int length = win::GetWindowTextLengthW(hwnd);
  if (length <= 0) return;
  // The extra unit holds the terminator, which GetWindowTextW counts in its limit but not in its
  // result: a title of 3 units needs a buffer of 4 and returns 3. Resizing to the result drops the
  // terminator and any room a shorter title left unused.
  std::u16string wide(static_cast<size_t>(length) + 1, u'\0');
  int got = win::GetWindowTextW(hwnd, &wide[0], length + 1);
  wide.resize(got > 0 ? static_cast<size_t>(got) : 0);
  out = qor_base::text::Utf16toUtf8(wide);
}

}  // namespace qor_skin
