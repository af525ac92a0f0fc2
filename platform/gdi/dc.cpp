/*
 * Keeps the drawing state of device contexts and answers questions about it. Calls turn a handle
 * into a shared DcObject, mostly through Dc, which also records the error for a stale handle; the
 * simple setters and getters then go through Exchange and Read. The clip is an optional rectangle
 * held in the context, and TargetOf supplies the area that results whenever one is asked for. The
 * fields are changed without a lock.
 */
#include "platform/gdi/dc.h"

#include "platform/gdi/raster_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using namespace detail;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// The shared pointer keeps the object alive for the rest of the call, even when the call releases
// the handle, as DeleteDC does.
std::shared_ptr<DcObject> Dc(HDC dc) {
  auto d = FindDc(dc);
  if (!d) win::SetLastError(win::ERROR_INVALID_HANDLE);
  return d;
}

// Sets a field and answers its previous value, or `fail` for a stale DC.
template <typename T, typename V>
V Exchange(HDC handle, T DcObject::*field, V value, V fail) {
  auto dc = Dc(handle);
  if (!dc) return fail;
  V old = static_cast<V>(dc.get()->*field);
  // Stored as given: range checks belong to the setters and come before this call.
  dc.get()->*field = value;
  return old;
}

template <typename T, typename V>
V Read(HDC handle, T DcObject::*field, V fail) {
  auto dc = Dc(handle);
  return dc ? static_cast<V>(dc.get()->*field) : fail;
}

BOOL Invalid() {
  win::SetLastError(win::ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

HDC CreateCompatibleDC(HDC dc) {
  // The given context is only checked; none of its state is carried over to the new one.
  if (dc && !FindDc(dc)) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto memory = NewDc(DcObject::Kind::kMemory);
  HDC handle = AddDc(memory);
  if (!handle) ReleaseDc(nullptr, *memory);
  return handle;
}

BOOL DeleteDC(HDC handle) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  ReleaseDc(handle, *dc);
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF c) {
  // Clearing the top byte keeps a colour set here from equalling CLR_INVALID (0xFFFFFFFF), so a
  // later call's previous value cannot be mistaken for a failure.
  return Exchange(dc, &DcObject::text_color, c & 0x00FFFFFF, CLR_INVALID);
}
COLORREF GetTextColor(HDC dc) { return Read(dc, &DcObject::text_color, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF c) {
  return Exchange(dc, &DcObject::bk_color, c & 0x00FFFFFF, CLR_INVALID);
}
COLORREF GetBkColor(HDC dc) { return Read(dc, &DcObject::bk_color, CLR_INVALID); }

int SetBkMode(HDC dc, int mode) {
  // The FALSE from Invalid becomes the setter's 0, which is no valid mode and so reads as failure;
  // the stored mode stays.
  if (mode != TRANSPARENT && mode != OPAQUE) return Invalid();
  return Exchange(dc, &DcObject::bk_mode, mode, 0);
}
int GetBkMode(HDC dc) { return Read(dc, &DcObject::bk_mode, 0); }
UINT SetTextAlign(HDC dc, UINT align) { return Exchange(dc, &DcObject::text_align, align, GDI_ERROR); }
UINT GetTextAlign(HDC dc) { return Read(dc, &DcObject::text_align, GDI_ERROR); }

int SetROP2(HDC dc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return Invalid();
  return Exchange(dc, &DcObject::rop2, mode, 0);
}
int GetROP2(HDC dc) { return Read(dc, &DcObject::rop2, 0); }

int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return Invalid();
  return Exchange(dc, &DcObject::stretch_mode, mode, 0);
}
int GetStretchBltMode(HDC dc) { return Read(dc, &DcObject::stretch_mode, 0); }

int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return Invalid();
  return Exchange(dc, &DcObject::fill_mode, mode, 0);
}
int GetPolyFillMode(HDC dc) { return Read(dc, &DcObject::fill_mode, 0); }

BOOL SetBrushOrgEx(HDC handle, int x, int y, POINT* old) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  if (old) *old = dc->brush_org;
  dc->brush_org = POINT{x, y};
  return TRUE;
}

BOOL GetBrushOrgEx(HDC handle, POINT* org) {
  auto dc = Dc(handle);
  if (!dc || !org) return FALSE;
  *org = dc->brush_org;
  return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* old) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  if (old) *old = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, POINT* position) {
  auto dc = Dc(handle);
  if (!dc || !position) return FALSE;
  *position = dc->position;
  return TRUE;
}

namespace {

int ClipKind(DcObject& dc) { return TargetOf(dc).Empty() ? NULLREGION : SIMPLEREGION; }

}  // namespace

int SelectClipRgn(HDC handle, HRGN region) {
  auto dc = Dc(handle);
  if (!dc) return ERROR;
  if (!region) {
    dc->has_clip = false;
    return ClipKind(*dc);
  }
  // The region is looked up before anything changes, so a stale one leaves the current clip in
  // force.
  auto r = FindRegion(region);
  if (!r) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return ERROR;
  }
  dc->has_clip = true;
  dc->clip = r->rect;
  return ClipKind(*dc);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  auto dc = Dc(handle);
  if (!dc) return ERROR;
  RECT r{left, top, right, bottom};
  // Without a clip yet, the bitmap's bounds take its place: on an 8 x 8 bitmap (4,4,20,20) is
  // stored as (4,4,8,8), and a following (0,0,2,2) has nothing in common with that.
  if (dc->has_clip) {
    r = Intersect(dc->clip, r);
  } else if (dc->bitmap) {
    r = Intersect(RECT{0, 0, dc->bitmap->width, dc->bitmap->height}, r);
  }
  // An empty result becomes a zero rectangle with has_clip still set, which is not the same as
  // having no clip.
  if (IsEmpty(r)) r = RECT{0, 0, 0, 0};
  dc->has_clip = true;
  dc->clip = r;
  return ClipKind(*dc);
}

int GetClipBox(HDC handle, RECT* rect) {
  auto dc = Dc(handle);
  if (!dc || !rect) return ERROR;
  Target t = TargetOf(*dc);
  *rect = t.clip;
  return t.Empty() ? NULLREGION : SIMPLEREGION;
}

BOOL PtVisible(HDC handle, int x, int y) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  return TargetOf(*dc).Contains(x, y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC handle, const RECT* rect) {
  auto dc = Dc(handle);
  if (!dc || !rect) return FALSE;
  // The corners may come in either order: (10,10,2,2) becomes (2,2,10,10), where it would
  // otherwise count as empty.
  RECT r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
         std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
  return IsEmpty(Intersect(r, TargetOf(*dc).clip)) ? FALSE : TRUE;
}

int GetDeviceCaps(HDC handle, int index) {
  auto dc = Dc(handle);
  if (!dc) return 0;
  bool mono = dc->mono();
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    // An inch is 25.4 mm, hence 254 / 960. Multiplying first keeps the precision in whole numbers:
    // 1920 gives 508, and 1080 gives 285, cut from 285.75.
    case HORZSIZE: return kScreenWidth * 254 / 960;  // at 96 dots an inch
    case VERTSIZE: return kScreenHeight * 254 / 960;
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return mono ? 2 : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

COLORREF GetNearestColor(HDC handle, COLORREF color) {
  auto dc = Dc(handle);
  if (!dc) return CLR_INVALID;
  bool mono = dc->mono();
  // Converts to the surface's form and back, so whatever that form cannot hold shows in the
  // answer.
  return WordColor(mono, DeviceColor(mono, color));
}

int Escape(HDC handle, int, int, const char*, void*) { return Dc(handle) ? 0 : -1; }

win::HWND WindowFromDC(HDC handle) {
  auto dc = Dc(handle);
  return dc ? dc->hwnd : nullptr;
}

}  // namespace gdi
