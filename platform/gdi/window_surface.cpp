/*
 * Gives each window a bitmap in memory and hands out DCs that draw on it. OnResize only records
 * the new size; the next MakeDc makes or remakes the bitmap through Impl::Current. GetDC,
 * BeginPaint and CopyWindowPixels all take that path, and both EndPaint and direct callers end at
 * ReleaseDC.
 */
#include "platform/gdi/window_surface.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/raster_internal.h"
#include "platform/gdi/window_surface_internal.h"
#include "platform/win/last_error.h"

namespace qor_platform {

using namespace gdi::detail;

struct GdiWindowSurface::Impl {
  // Also held around `log`. It does not cover drawing, which happens through a DC after the lock
  // is gone.
  std::mutex mutex;  // guards the size and the bitmap pointer
  int width = -1;    // -1 until the first resize tells the size
  int height = -1;
  // MakeDc stores this pointer in the DC. A resize puts a new object here and leaves the old one
  // as it was.
  std::shared_ptr<BitmapObject> bitmap;
  std::shared_ptr<CallLog> log;  // given to every DC made

  static std::shared_ptr<BitmapObject> White(int w, int h) {
    auto b = std::make_shared<BitmapObject>(w, h, false);
    std::memset(b->color.bits(), 0xFF, b->color.size());
    // The memset filled all four bytes, so the fourth of each pixel is put back to 0: white is FF
    // FF FF 00 in memory.
    for (size_t i = 3; i < b->color.size(); i += 4) b->color.bits()[i] = 0;
    return b;
  }

  // The bitmap of the client size, made or remade as needed.
  std::shared_ptr<BitmapObject> Current(win::HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex);
    // The window is asked only while no size is known; from then on OnResize alone changes it.
    if (width < 0) {
      win::RECT r{0, 0, 0, 0};
      win::GetClientRect(hwnd, &r);
      width = r.right - r.left;
      height = r.bottom - r.top;
    }
    int w = std::clamp(width, 0, gdi::kMaxBitmapSide), h = std::clamp(height, 0, gdi::kMaxBitmapSide);
    // Both sides may be within their limit and the area still too large; the bitmap is then empty.
    // The 64-bit product cannot overflow.
    if (int64_t{w} * h > gdi::kMaxBitmapPixels) w = h = 0;
    if (!bitmap || bitmap->width != w || bitmap->height != h) {
      auto next = White(w, h);
      if (bitmap) {
        // Keep what the old bitmap showed where the two overlap.
        int cw = std::min(w, bitmap->width), ch = std::min(h, bitmap->height);
        // Example: going from 100x50 to 80x60 copies 80 pixels in each of 50 rows, and the last 10
        // rows stay white.
        for (int y = 0; y < ch; ++y)
          std::memcpy(next->color.row(y), bitmap->color.row(y), static_cast<size_t>(cw) * 4);
      }
      bitmap = std::move(next);
    }
    return bitmap;
  }
};

GdiWindowSurface::GdiWindowSurface() : impl_(new Impl) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
GdiWindowSurface::~GdiWindowSurface() = default;

void GdiWindowSurface::OnResize(win::HWND, int width, int height) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->width = width;
  impl_->height = height;
}

gdi::HDC GdiWindowSurface::MakeDc(win::HWND hwnd, const win::RECT* clip) {
  auto dc = NewDc(DcObject::Kind::kWindow);
  dc->hwnd = hwnd;
  dc->bitmap = impl_->Current(hwnd);
  {
    // Current has let go of the mutex by now. std::mutex is not recursive, so the two locks must
    // follow one another and never nest.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    dc->log = impl_->log;
  }
  if (clip) {
    dc->has_paint_clip = true;
    dc->paint_clip = *clip;
  }
  gdi::HDC handle = AddDc(dc);
  // Without a handle the caller has nothing to give back, so the DC is released here.
  if (!handle) ReleaseDc(nullptr, *dc);
  return handle;
}

win::HDC GdiWindowSurface::BeginPaint(win::HWND hwnd, const win::RECT& paint) {
  return MakeDc(hwnd, &paint);
}

void GdiWindowSurface::EndPaint(win::HWND hwnd, win::HDC dc) { gdi::ReleaseDC(hwnd, dc); }

void GdiWindowSurface::SetCallLog(std::shared_ptr<CallLog> log) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->log = std::move(log);
}

gdi::Bitmap GdiWindowSurface::Snapshot() {
  std::shared_ptr<BitmapObject> b;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Only the pointer is taken under the lock; the shared ownership keeps the bitmap alive while
    // its pixels are copied, even if a resize replaces it meanwhile.
    b = impl_->bitmap;
  }
  return b ? b->color : gdi::Bitmap(0, 0);
}

bool CopyWindowPixels(win::HWND hwnd, gdi::Bitmap* out) {
  auto surface = std::dynamic_pointer_cast<GdiWindowSurface>(GetWindowSurface(hwnd));
  if (!surface || !out) return false;
  // Through a DC, so that a window that never drew shows its fresh bitmap.
  gdi::HDC dc = surface->MakeDc(hwnd, nullptr);
  gdi::ReleaseDC(hwnd, dc);
  *out = surface->Snapshot();
  return true;
}

bool SetWindowCallLog(win::HWND hwnd, std::shared_ptr<CallLog> log) {
  auto surface = std::dynamic_pointer_cast<GdiWindowSurface>(GetWindowSurface(hwnd));
  if (!surface) return false;
  surface->SetCallLog(std::move(log));
  return true;
}

std::shared_ptr<WindowSurface> MakeGdiWindowSurface() { return std::make_shared<GdiWindowSurface>(); }

}  // namespace qor_platform

namespace gdi {

using namespace detail;

HDC GetDC(win::HWND hwnd) {
  if (!hwnd) {
    auto dc = NewDc(DcObject::Kind::kScreen);
    HDC handle = AddDc(dc);
    if (!handle) ReleaseDc(nullptr, *dc);
    return handle;
  }
  if (!win::IsWindow(hwnd)) {
    win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto surface =
      std::dynamic_pointer_cast<qor_platform::GdiWindowSurface>(qor_platform::GetWindowSurface(hwnd));
  if (!surface) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return surface->MakeDc(hwnd, nullptr);
}

HDC GetWindowDC(win::HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(win::HWND hwnd, HDC handle) {
  auto dc = FindDc(handle);
  // A memory DC or another window's DC is left untouched. DCs from BeginPaint pass here too, by
  // way of EndPaint.
  if (!dc || dc->kind == DcObject::Kind::kMemory || dc->hwnd != hwnd) return 0;
  ReleaseDc(handle, *dc);
  return 1;
}

}  // namespace gdi
