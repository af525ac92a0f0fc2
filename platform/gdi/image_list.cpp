/*
 * Cuts strips of equal images out of bitmaps, keeps them with their transparency, and paints
 * single ones into a device context. Both adding functions end in AddImages and differ only in the
 * test that tells a transparent pixel; ImageList_Draw later reads the stored copies, so the source
 * bitmaps are no longer needed. The list lives in the handle table, and the public functions that
 * take a list look it up by handle first, so a stale handle fails there with ERROR_INVALID_HANDLE.
 */
#include "platform/gdi/image_list.h"

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/raster_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using namespace detail;
using qor_platform::HandleKind;
using qor_platform::HandleTable;

namespace {

// images and masks grow in step, so one index is valid for both. A mask has a byte for each pixel,
// row by row, and is stored even for an unmasked list, where it stays all zero.
struct ImageListObject {
  int cx = 0;
  int cy = 0;
  bool masked = false;
  std::vector<Bitmap> images;
  std::vector<std::vector<uint8_t>> masks;  // 1: transparent
};

std::shared_ptr<ImageListObject> FindList(HIMAGELIST list) {
  auto l = HandleTable::Instance().Get<ImageListObject>(IdOf(list), HandleKind::kImageList);
  if (!l) win::SetLastError(win::ERROR_INVALID_HANDLE);
  return l;
}

// Adds the strip's images; transparent(x, y) tells the masked pixels.
template <typename Transparent>
int AddImages(ImageListObject& l, BitmapObject& strip, Transparent transparent) {
  // Only whole images count: a strip 50 wide with cx 16 gives 3, and its last 2 columns are
  // dropped.
  int count = strip.width / l.cx;
  if (count == 0 || strip.height < 1) return -1;
  Surface s = SurfaceOf(strip);
  // Taken before anything is appended: a list of 4 images that gains 3 returns 4.
  int first = static_cast<int>(l.images.size());
  for (int i = 0; i < count; ++i) {
    Bitmap image(l.cx, l.cy);
    std::vector<uint8_t> mask(static_cast<size_t>(l.cx) * static_cast<size_t>(l.cy), 0);
    // A taller strip is cut at cy. A shorter one leaves the lower rows unwritten with mask 0, so
    // they count as opaque.
    for (int y = 0; y < l.cy && y < s.height; ++y)
      for (int x = 0; x < l.cx; ++x) {
        int sx = i * l.cx + x;
        image.SetPixel(x, y, s.Get(sx, y) & 0x00FFFFFF);
        if (l.masked && transparent(sx, y)) mask[static_cast<size_t>(y) * l.cx + x] = 1;
      }
    l.images.push_back(std::move(image));
    l.masks.push_back(std::move(mask));
  }
  return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  // The lower bounds also keep AddImages from dividing by a zero cx. initial and grow are only
  // checked for their sign, as the vectors grow by themselves.
  if (cx < 1 || cy < 1 || cx > kMaxBitmapSide || cy > kMaxBitmapSide || initial < 0 || grow < 0) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_shared<ImageListObject>();
  l->cx = cx;
  l->cy = cy;
  l->masked = (flags & ILC_MASK) != 0;
  qor_platform::HandleId id = HandleTable::Instance().Add(HandleKind::kImageList, l);
  if (!id) win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
  return HandleOf<HIMAGELIST>(id);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!FindList(list)) return FALSE;
  HandleTable::Instance().Release(IdOf(list), HandleKind::kImageList);
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  auto l = FindList(list);
  auto strip = FindBitmap(image);
  if (!l || !strip) return -1;
  auto m = mask ? FindBitmap(mask) : nullptr;
  Surface ms = m ? SurfaceOf(*m) : Surface{};
  return AddImages(*l, *strip, [&](int x, int y) {
    // Without a mask bitmap, or outside its area, a pixel is opaque.
    if (!m || x >= ms.width || y >= ms.height) return false;
    return (ms.Get(x, y) & 0x00FFFFFF) == 0x00FFFFFF;
  });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  auto l = FindList(list);
  auto strip = FindBitmap(image);
  if (!l || !strip) return -1;
  Surface s = SurfaceOf(*strip);
  // A COLORREF and a pixel order their bytes differently (red is 0x0000FF in one, 0xFF0000 in the
  // other), so the key is converted to the strip's own form before comparing.
  uint32_t key = DeviceColor(s.mono, mask) & 0x00FFFFFF;
  return AddImages(*l, *strip, [&](int x, int y) { return (s.Get(x, y) & 0x00FFFFFF) == key; });
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto l = FindList(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto l = FindList(list);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc_handle, int x, int y, UINT style) {
  auto l = FindList(list);
  auto dc = FindDc(dc_handle);
  if (!l || !dc || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  if (dc->log) {
    Log(*dc, "ImageList_Draw " + std::to_string(index) + " " + PointText(x, y),
        "style=" + std::to_string(style), ClipState(*dc));
  }
  Target t = TargetOf(*dc);
  const Bitmap& image = l->images[static_cast<size_t>(index)];
  const std::vector<uint8_t>& mask = l->masks[static_cast<size_t>(index)];
  bool draw_mask = (style & ILD_MASK) != 0;
  for (int iy = 0; iy < l->cy; ++iy)
    for (int ix = 0; ix < l->cx; ++ix) {
      int px = x + ix, py = y + iy;
      // Tested for each pixel, so x and y may be negative or the image may hang over an edge.
      if (!t.Contains(px, py)) continue;
      bool clear = mask[static_cast<size_t>(iy) * l->cx + ix] != 0;
      // ILD_MASK wins over the other style bits; an unmasked list gives a black rectangle.
      if (draw_mask) {
        t.surface.Set(px, py, DeviceColor(t.surface.mono, clear ? RGB(255, 255, 255) : RGB(0, 0, 0)));
        continue;
      }
      if (clear) continue;
      uint32_t pixel = image.GetPixel(ix, iy) & 0x00FFFFFF;
      // DeviceColor takes a COLORREF, so a monochrome target needs the pixel turned back first; a
      // 32-bit target takes it as it is.
      t.surface.Set(px, py, t.surface.mono ? DeviceColor(true, PixelToColorRef(pixel)) : pixel);
    }
  return TRUE;
}

}  // namespace gdi
