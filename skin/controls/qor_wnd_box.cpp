/*
 * Handle attaches a native window to the view's window, and painting then keeps it in place.
 */
#include "skin/controls/qor_wnd_box.h"

#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace qor_skin {

QorWndBox::QorWndBox() : Handle(this, &QorWndBox::_GetHandle, &QorWndBox::_SetHandle) {}

win::HWND QorWndBox::_GetHandle() { return handle_; }

void QorWndBox::_SetHandle(win::HWND h) {
  handle_ = h;
  if (win::IsWindow(h))
    if (win::HWND view = GetPluginView()) win::SetParent(h, view);
  // Brings the new window's visibility in line with the box at once.
  OnStyleChanged();
  RedrawPlugin();
}

void QorWndBox::OnStyleChanged() {
  if (win::IsWindow(handle_)) win::ShowWindow(handle_, _GetVisible() ? win::SW_SHOW : win::SW_HIDE);
}

void QorWndBox::OnDraw(mfc::CDC* dc) {
  mfc::CRect r = PaintRect;
  // Shrinks the window's area by one pixel per side so it does not cover the border.
  if ((style_ & kStyleBorder) && !r.IsRectEmpty()) r.DeflateRect(1, 1);
  if (win::IsWindow(handle_)) {
    const mfc::CRect plugin = PluginRect;
    // View coordinates become container coordinates: left 10 in a view at 100 gives 110.
    r.OffsetRect(plugin.left, plugin.top);
    win::MoveWindow(handle_, r.left, r.top, r.Width(), r.Height(), win::TRUE);
    win::UpdateWindow(handle_);
    DrawBorder(dc);
  } else {
    DrawBackground(dc);
    DrawBorder(dc);
  }
}

}  // namespace qor_skin
