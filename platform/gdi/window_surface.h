// Window DCs: every window gets a client bitmap (32 bits a pixel, white when
// made, of the client size, kept through resizes with what it showed) that
// GetDC, BeginPaint and tests reach. The bitmap is made the first time it is
// drawn on or read, so windows that never draw hold none.
#pragma once

#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/call_log.h"
#include "platform/gdi/gdi_types.h"
#include "platform/win/window.h"
#include "qor_platform_export.h"

namespace gdi {

// A DC over the window's whole client area; a null window gives a screen DC
// that has no pixels (drawing on it does nothing, asking it works). Null for
// a dead window or one whose surface is not the drawing layer's. Give it back
// with ReleaseDC on the thread that got it.
QOR_PLATFORM_API HDC GetDC(win::HWND hwnd);
QOR_PLATFORM_API HDC GetWindowDC(win::HWND hwnd);  // the same: windows have no frame here
// 1 when the DC was the window's and is now released, else 0.
QOR_PLATFORM_API int ReleaseDC(win::HWND hwnd, HDC dc);

}  // namespace gdi

namespace qor_platform {

// The drawing layer's window surface: BeginPaint gives a DC clipped to the
// area to paint, EndPaint releases it.
class QOR_PLATFORM_API GdiWindowSurface : public WindowSurface {
 public:
  GdiWindowSurface();
  ~GdiWindowSurface() override;
  void OnResize(win::HWND hwnd, int width, int height) override;
  win::HDC BeginPaint(win::HWND hwnd, const win::RECT& paint) override;
  void EndPaint(win::HWND hwnd, win::HDC dc) override;

  // A DC over the client bitmap, clipped to `clip` when it is given.
  gdi::HDC MakeDc(win::HWND hwnd, const win::RECT* clip);
  // A copy of the client bitmap as it is now.
  gdi::Bitmap Snapshot();
  // The log every DC made from now on records into (call_log.h).
  void SetCallLog(std::shared_ptr<CallLog> log);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A copy of what the window's client bitmap shows; false for a dead window
// or one without the drawing layer's surface.
QOR_PLATFORM_API bool CopyWindowPixels(win::HWND hwnd, gdi::Bitmap* out);

}  // namespace qor_platform
