// QorTextOut: UTF-8 text drawn and measured on a DC through the UTF-16 text
// calls, so that catalogue texts and the views' UTF-8 titles show every
// character whatever the ANSI code page; and window captions set and read in
// UTF-8.
//
// A drawing or measuring call does nothing (extents give (0, 0)) without a
// DC, without the handle it uses (the output handle for drawing and
// GetOutputTextExtent, the attribute handle for GetTextExtent), for a null
// or empty text, and for the rectangle form without a rectangle. Lengths
// handed to the DC are in UTF-16 units; the ExtTextOut form's widths hold
// one entry per unit. The object binds a CDC it does not own; copying
// copies the pointer. For the DC's thread.
#pragma once

#include <string>

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/wnd.h"
#include "platform/win/types.h"
#include "qor_skin_export.h"

namespace qor_skin {

class QOR_SKIN_API QorTextOut {
 public:
  explicit QorTextOut(mfc::CDC* dc) : dc_(dc) {}
  QorTextOut(const QorTextOut&) = default;
  QorTextOut& operator=(const QorTextOut&) = default;

  win::BOOL DrawString(int x, int y, const char* text) const { return DrawString(dc_, x, y, text); }
  win::BOOL DrawString(int x, int y, win::UINT options, const win::RECT* rect, const char* text,
                       int* widths) const {
    return DrawString(dc_, x, y, options, rect, text, widths);
  }
  // DrawTextW's result: the text's height, 0 when nothing is drawn.
  int DrawString(const char* text, win::RECT* rect, win::UINT format) const {
    return DrawString(dc_, text, rect, format);
  }
  mfc::CSize GetTextExtent(const char* text) const { return GetTextExtent(dc_, text); }
  mfc::CSize GetOutputTextExtent(const char* text) const { return GetOutputTextExtent(dc_, text); }

  static win::BOOL DrawString(mfc::CDC* dc, int x, int y, const char* text);
  static win::BOOL DrawString(mfc::CDC* dc, int x, int y, win::UINT options, const win::RECT* rect,
                              const char* text, int* widths);
  static int DrawString(mfc::CDC* dc, const char* text, win::RECT* rect, win::UINT format);
  static mfc::CSize GetTextExtent(mfc::CDC* dc, const char* text);
  static mfc::CSize GetOutputTextExtent(mfc::CDC* dc, const char* text);

  // Nothing for a null text or window.
  static void SetCaption(mfc::CWnd* window, const char* text);
  static void SetCaption(mfc::CWnd& window, const char* text) { SetCaption(&window, text); }
  // Empty without a window, a handle or a text.
  static void GetCaption(mfc::CWnd* window, std::string& out);
  static void GetCaption(mfc::CWnd& window, std::string& out) { GetCaption(&window, out); }

 private:
  mfc::CDC* dc_;
};

}  // namespace qor_skin
