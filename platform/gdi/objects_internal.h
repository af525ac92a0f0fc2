// The records behind the drawing layer's handles. Not part of the interface.
//
// Each handle is a handle-table id of its own kind; the table holds the
// record. A device context holds references to what is selected into it, so a
// record lives as long as a DC uses it. Records are not locked: a DC and the
// objects selected into it are used by one thread at a time (a window DC by
// the window's thread); only the selection counts are atomic.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/call_log.h"
#include "platform/gdi/font_instance_internal.h"
#include "platform/gdi/gdi_types.h"
#include "platform/win/handle_table.h"

namespace gdi {
namespace detail {

struct GdiObject {
  bool stock = false;            // never deleted
  std::atomic<int> selected{0};  // the DCs it is selected into
};

// A bitmap of 32 bits a pixel (0x00RRGGBB words, the fourth byte kept 0) or
// a monochrome one (rows of whole 16-bit words, the first pixel in the top
// bit, 1 white).
struct BitmapObject : GdiObject {
  BitmapObject(int w, int h, bool is_mono);
  int width;
  int height;
  bool mono;
  Bitmap color;  // empty for a monochrome bitmap
  std::vector<uint8_t> mono_bits;
  int mono_stride = 0;  // bytes of a monochrome row
  int WidthBytes() const { return mono ? mono_stride : width * 4; }
};

struct PenObject : GdiObject {
  int style = PS_SOLID;  // PS_NULL, PS_SOLID, PS_INSIDEFRAME or a dash style (only at width 1)
  int width = 1;
  COLORREF color = 0;
};

struct BrushObject : GdiObject {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<const BitmapObject> pattern;  // a copy made when the brush was
  uintptr_t pattern_handle = 0;                 // the handle it was made from
};

struct FontObject : GdiObject {
  LOGFONT font{};
  // The font made ready for drawing, on first use (a font object never
  // changes, and stock fonts are shared by every thread).
  const std::shared_ptr<FontInstance>& Realized() {
    std::call_once(realize_once_, [this] { realized_ = FontInstance::Realize(font); });
    return realized_;
  }

 private:
  std::once_flag realize_once_;
  std::shared_ptr<FontInstance> realized_;
};

struct RegionObject : GdiObject {
  RECT rect{0, 0, 0, 0};  // empty for an empty region
};

struct DcObject : GdiObject {
  enum class Kind { kMemory, kWindow, kScreen };
  Kind kind = Kind::kMemory;
  win::HWND hwnd = nullptr;
  // Where it draws: the selected bitmap of a memory DC, the window's client
  // bitmap, nothing for the screen.
  std::shared_ptr<BitmapObject> bitmap;
  HBITMAP bitmap_handle = nullptr;
  std::shared_ptr<PenObject> pen;
  HPEN pen_handle = nullptr;
  std::shared_ptr<BrushObject> brush;
  HBRUSH brush_handle = nullptr;
  std::shared_ptr<FontObject> font;
  HFONT font_handle = nullptr;
  // The area BeginPaint allows, and the clip region the caller selected.
  bool has_paint_clip = false;
  RECT paint_clip{};
  bool has_clip = false;
  RECT clip{};
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  POINT position{0, 0};
  POINT brush_org{0, 0};
  int stretch_mode = BLACKONWHITE;
  int fill_mode = ALTERNATE;
  // Where the DC records its drawing calls, or null.
  std::shared_ptr<qor_platform::CallLog> log;
  // Whether the DC draws in one bit a pixel.
  bool mono() const { return bitmap && bitmap->mono; }
};

// Handles and ids.
inline qor_platform::HandleId IdOf(const void* handle) {
  uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  return v > 0xFFFFFFFFu ? 0 : static_cast<qor_platform::HandleId>(v);
}
template <typename H>
H HandleOf(qor_platform::HandleId id) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(id));
}

// The live record behind a handle of that kind, else null (silently).
std::shared_ptr<DcObject> FindDc(HDC dc);
std::shared_ptr<BitmapObject> FindBitmap(HBITMAP bitmap);
std::shared_ptr<PenObject> FindPen(HPEN pen);
std::shared_ptr<BrushObject> FindBrush(HBRUSH brush);
std::shared_ptr<FontObject> FindFont(HFONT font);
std::shared_ptr<RegionObject> FindRegion(HRGN region);

// Enters a new record; null when the table is full.
HDC AddDc(std::shared_ptr<DcObject> dc);
HBITMAP AddBitmap(std::shared_ptr<BitmapObject> bitmap);

// A new DC of that kind with GDI's defaults selected (the stock black pen,
// white brush and system font; a memory DC also the stock 1 x 1 monochrome
// bitmap).
std::shared_ptr<DcObject> NewDc(DcObject::Kind kind);
// Lets go of everything selected into the DC and of its handle.
void ReleaseDc(HDC handle, DcObject& dc);

// The stock 1 x 1 monochrome bitmap that a new memory DC holds.
HBITMAP StockBitmap();

// The brush behind a handle, where a small number COLOR_* + 1 stands for the
// brush of that system colour, as FillRect and window classes take it.
std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush);

}  // namespace detail
}  // namespace gdi
