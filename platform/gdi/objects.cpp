/*
 * Creates, selects, describes and deletes the drawing objects behind the handles. A create
 * function fills a record and puts it in the handle table; the Find functions turn a handle of the
 * right kind back into a shared pointer. A DC keeps both the handle and the record of what is
 * selected into it, and the record counts its selections: SelectObject moves the count, ReleaseDc
 * gives it back, and DeleteObject refuses while it is above zero. Stock objects are built together
 * at first need and are exempt from deletion.
 */
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/colors.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

namespace detail {

namespace {

// Sets no last error when nothing is found; that is left to the callers.
template <typename T>
std::shared_ptr<T> Find(const void* handle, HandleKind kind) {
  return HandleTable::Instance().Get<T>(IdOf(handle), kind);
}

// The table reports failure as id 0, which becomes ERROR_NOT_ENOUGH_MEMORY here, so the create
// functions can return the result directly.
template <typename H, typename T>
H Add(HandleKind kind, std::shared_ptr<T> object) {
  qor_platform::HandleId id = HandleTable::Instance().Add(kind, std::move(object));
  if (id == 0) win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
  return HandleOf<H>(id);
}

}  // namespace

std::shared_ptr<DcObject> FindDc(HDC dc) { return Find<DcObject>(dc, HandleKind::kDc); }
std::shared_ptr<BitmapObject> FindBitmap(HBITMAP b) { return Find<BitmapObject>(b, HandleKind::kBitmap); }
std::shared_ptr<PenObject> FindPen(HPEN pen) { return Find<PenObject>(pen, HandleKind::kPen); }
std::shared_ptr<BrushObject> FindBrush(HBRUSH brush) {
  return Find<BrushObject>(brush, HandleKind::kBrush);
}
std::shared_ptr<FontObject> FindFont(HFONT font) { return Find<FontObject>(font, HandleKind::kFont); }
std::shared_ptr<RegionObject> FindRegion(HRGN r) { return Find<RegionObject>(r, HandleKind::kRegion); }

HDC AddDc(std::shared_ptr<DcObject> dc) { return Add<HDC>(HandleKind::kDc, std::move(dc)); }
HBITMAP AddBitmap(std::shared_ptr<BitmapObject> b) {
  return Add<HBITMAP>(HandleKind::kBitmap, std::move(b));
}

// A brush argument may be a system colour number plus one instead of a handle. COLOR_WINDOW + 1 is
// 6, which asks GetSysColorBrush for colour 5. Values 1 to 31 are taken this way before the handle
// table is asked; null goes on to FindBrush.
std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v >= 1 && v <= COLOR_MENUBAR + 1) return FindBrush(GetSysColorBrush(static_cast<int>(v) - 1));
  return FindBrush(brush);
}

namespace {

// The array is indexed by the stock numbers themselves, 0 to 17. Numbers 9 and 15 have no constant
// and stay null. The bitmap stands apart because it has no stock number.
struct Stock {
  HGDIOBJ objects[DEFAULT_GUI_FONT + 1] = {};
  HBITMAP bitmap = nullptr;
};

template <typename H, typename T>
H AddStock(HandleKind kind, std::shared_ptr<T> object) {
  // Marked before it enters the table, so nobody can find it there unmarked.
  object->stock = true;
  return Add<H>(kind, std::move(object));
}

HGDIOBJ StockBrush(COLORREF color, UINT style) {
  auto b = std::make_shared<BrushObject>();
  b->style = style;
  b->color = color;
  return AddStock<HBRUSH>(HandleKind::kBrush, b);
}

HGDIOBJ StockPen(COLORREF color, int style) {
  auto p = std::make_shared<PenObject>();
  p->style = style;
  p->color = color;
  return AddStock<HPEN>(HandleKind::kPen, p);
}

HGDIOBJ StockFont(int height, int weight, const char* face) {
  auto f = std::make_shared<FontObject>();
  f->font.lfHeight = height;
  f->font.lfWeight = weight;
  f->font.lfCharSet = 134;  // GB2312_CHARSET
  // Copies at most 31 bytes; the names used here are short enough to bring their own ending zero.
  std::strncpy(f->font.lfFaceName, face, LF_FACESIZE - 1);
  return AddStock<HFONT>(HandleKind::kFont, f);
}

// A local static, so the set is built on the first call and only once, even if several threads
// arrive together. The handles stay the same from then on.
const Stock& Stocks() {
  static const Stock stock = [] {
    Stock s;
    s.objects[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
    s.objects[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192), BS_SOLID);
    s.objects[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128), BS_SOLID);
    s.objects[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64), BS_SOLID);
    s.objects[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0), BS_SOLID);
    s.objects[NULL_BRUSH] = StockBrush(0, BS_NULL);
    s.objects[WHITE_PEN] = StockPen(RGB(255, 255, 255), PS_SOLID);
    s.objects[BLACK_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID);
    s.objects[NULL_PEN] = StockPen(0, PS_NULL);
    s.objects[OEM_FIXED_FONT] = StockFont(12, 400, "Terminal");
    s.objects[ANSI_FIXED_FONT] = StockFont(12, 400, "Courier");
    s.objects[ANSI_VAR_FONT] = StockFont(12, 400, "MS Sans Serif");
    s.objects[SYSTEM_FONT] = StockFont(16, 700, "System");
    s.objects[DEVICE_DEFAULT_FONT] = StockFont(16, 700, "System");
    s.objects[SYSTEM_FIXED_FONT] = StockFont(16, 400, "Fixedsys");
    s.objects[DEFAULT_GUI_FONT] = StockFont(-12, 400, "宋体");
    // The 1 x 1 monochrome bitmap that a new memory DC holds until another is selected.
    auto bitmap = std::make_shared<BitmapObject>(1, 1, true);
    s.bitmap = AddStock<HBITMAP>(HandleKind::kBitmap, bitmap);
    return s;
  }();
  return stock;
}

// Moves a selection count from the old object to the new one.
template <typename T>
void Swap(std::shared_ptr<T>& slot, std::shared_ptr<T> object) {
  // The new object is counted before the old one is let go, so selecting the same object again
  // goes 1, 2, 1 and never touches 0. `object` must not be null; the slot may be, as it is in
  // NewDc.
  object->selected.fetch_add(1);
  if (slot) slot->selected.fetch_sub(1);
  slot = std::move(object);
}

}  // namespace

HBITMAP StockBitmap() { return Stocks().bitmap; }

// Gives the DC its defaults through Swap, so the stock objects are counted like any others and the
// subtractions in ReleaseDc balance. The DC has no handle until it is passed to AddDc.
std::shared_ptr<DcObject> NewDc(DcObject::Kind kind) {
  auto dc = std::make_shared<DcObject>();
  dc->kind = kind;
  const Stock& s = Stocks();
  dc->pen_handle = static_cast<HPEN>(s.objects[BLACK_PEN]);
  Swap(dc->pen, FindPen(dc->pen_handle));
  dc->brush_handle = static_cast<HBRUSH>(s.objects[WHITE_BRUSH]);
  Swap(dc->brush, FindBrush(dc->brush_handle));
  dc->font_handle = static_cast<HFONT>(s.objects[SYSTEM_FONT]);
  Swap(dc->font, FindFont(dc->font_handle));
  // Other kinds get no bitmap here and no selection count for one.
  if (kind == DcObject::Kind::kMemory) {
    dc->bitmap_handle = s.bitmap;
    Swap(dc->bitmap, FindBitmap(s.bitmap));
  }
  return dc;
}

// Gives back the counts taken by NewDc and SelectObject; otherwise an object left selected could
// never be deleted. `dc` must be the record of `handle`.
void ReleaseDc(HDC handle, DcObject& dc) {
  if (dc.pen) dc.pen->selected.fetch_sub(1);
  if (dc.brush) dc.brush->selected.fetch_sub(1);
  if (dc.font) dc.font->selected.fetch_sub(1);
  // Only a memory DC counts its bitmap, as SelectObject refuses one for other kinds. Subtracting
  // for those would take off a count that was never added.
  if (dc.bitmap && dc.kind == DcObject::Kind::kMemory) dc.bitmap->selected.fetch_sub(1);
  HandleTable::Instance().Release(IdOf(handle), HandleKind::kDc);
}

}  // namespace detail

using namespace detail;

namespace {

// Returns false so that a BOOL function can return the call itself; functions with other results
// call it and then return their own null or 0.
bool Fail(DWORD error) {
  win::SetLastError(error);
  return false;
}

HandleKind KindOf(HGDIOBJ object) { return HandleTable::Instance().KindOf(IdOf(object)); }

}  // namespace

HGDIOBJ GetStockObject(int index) {
  // Out of range gives null without a last error.
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  return Stocks().objects[index];
}

// The kind of the handle, not its static type, decides what is replaced. The result is the
// previous handle, which the caller selects back before deleting its own object.
HGDIOBJ SelectObject(HDC dc_handle, HGDIOBJ object) {
  auto dc = FindDc(dc_handle);
  if (!dc) {
    Fail(win::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (KindOf(object)) {
    case HandleKind::kPen: {
      old = dc->pen_handle;
      // Record and handle must change together: GetCurrentObject reports the handle, while the
      // count sits in the record. Pens, brushes and fonts may be in several DCs at once, so their
      // count is not checked.
      Swap(dc->pen, FindPen(static_cast<HPEN>(object)));
      dc->pen_handle = static_cast<HPEN>(object);
      return old;
    }
    case HandleKind::kBrush: {
      old = dc->brush_handle;
      Swap(dc->brush, FindBrush(static_cast<HBRUSH>(object)));
      dc->brush_handle = static_cast<HBRUSH>(object);
      return old;
    }
    case HandleKind::kFont: {
      old = dc->font_handle;
      Swap(dc->font, FindFont(static_cast<HFONT>(object)));
      dc->font_handle = static_cast<HFONT>(object);
      return old;
    }
    case HandleKind::kBitmap: {
      auto bitmap = FindBitmap(static_cast<HBITMAP>(object));
      if (dc->kind != DcObject::Kind::kMemory) {
        Fail(win::ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // Must precede the next test: a bitmap already in this DC has a count of 1 and would be
      // refused as if it were in another.
      if (object == dc->bitmap_handle) return object;
      // The stock bitmap is excepted because every new memory DC starts with it, so it can be in
      // many at once.
      if (!bitmap->stock && bitmap->selected.load() > 0) {
        Fail(win::ERROR_INVALID_PARAMETER);  // it is in another DC
        return nullptr;
      }
      old = dc->bitmap_handle;
      Swap(dc->bitmap, bitmap);
      dc->bitmap_handle = static_cast<HBITMAP>(object);
      return old;
    }
    case HandleKind::kRegion: {
      // A region becomes the clipping area and takes no selection count here. The result is its
      // complexity, 1 to 3, dressed as a pointer; it is no handle and must not be selected back.
      int kind = SelectClipRgn(dc_handle, static_cast<HRGN>(object));
      return kind == ERROR ? nullptr : reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(kind));
    }
    default: Fail(win::ERROR_INVALID_HANDLE); return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  HandleKind kind = KindOf(object);
  std::shared_ptr<GdiObject> record;
  switch (kind) {
    case HandleKind::kPen: record = FindPen(static_cast<HPEN>(object)); break;
    case HandleKind::kBrush: record = FindBrush(static_cast<HBRUSH>(object)); break;
    case HandleKind::kFont: record = FindFont(static_cast<HFONT>(object)); break;
    case HandleKind::kBitmap: record = FindBitmap(static_cast<HBITMAP>(object)); break;
    case HandleKind::kRegion: record = FindRegion(static_cast<HRGN>(object)); break;
    // DCs end here too; they are not deleted through this function.
    default: return Fail(win::ERROR_INVALID_HANDLE);
  }
  // Comes before the count test, so deleting a stock object reports success and does nothing, even
  // while it is selected.
  if (record->stock) return TRUE;
  // Still in some DC: the caller has to select another object there, or delete the DC, and try
  // again.
  if (record->selected.load() > 0) return Fail(win::ERROR_INVALID_PARAMETER);
  // The handle goes stale at once, but whoever still holds a shared pointer keeps the record alive
  // until letting go.
  HandleTable::Instance().Release(IdOf(object), kind);
  return TRUE;
}

namespace {

// Gives the bytes copied, or the full size when `out` is null, so a caller can ask for the size
// first. For a 60-byte record, size 8 copies and returns 8, size 100 copies and returns 60.
int CopyRecord(const void* record, int record_size, int size, void* out) {
  if (!out) return record_size;
  int n = std::min(size, record_size);
  // Stops a negative size before the cast to size_t would make it huge.
  if (n <= 0) return 0;
  std::memcpy(out, record, static_cast<size_t>(n));
  return n;
}

}  // namespace

int GetObject(HGDIOBJ object, int size, void* out) {
  switch (KindOf(object)) {
    case HandleKind::kPen: {
      auto p = FindPen(static_cast<HPEN>(object));
      // Describes the pen as CreatePen stored it, not as it was asked for: width 0 comes back as
      // 1, and a wide dashed pen as solid.
      LOGPEN r{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return CopyRecord(&r, sizeof r, size, out);
    }
    case HandleKind::kBrush: {
      auto b = FindBrush(static_cast<HBRUSH>(object));
      // lbHatch has two meanings, chosen by the style. For a pattern it is the handle the brush
      // was made from, which may be stale by now.
      LOGBRUSH r{b->style, b->color,
                 b->style == BS_PATTERN ? b->pattern_handle : static_cast<uintptr_t>(b->hatch)};
      return CopyRecord(&r, sizeof r, size, out);
    }
    case HandleKind::kFont: {
      auto f = FindFont(static_cast<HFONT>(object));
      return CopyRecord(&f->font, sizeof f->font, size, out);
    }
    case HandleKind::kBitmap: {
      auto b = FindBitmap(static_cast<HBITMAP>(object));
      BITMAP r{0, b->width, b->height, b->WidthBytes(), 1, static_cast<WORD>(b->mono ? 1 : 32), nullptr};
      return CopyRecord(&r, sizeof r, size, out);
    }
    default: Fail(win::ERROR_INVALID_HANDLE); return 0;
  }
}

DWORD GetObjectType(HGDIOBJ object) {
  switch (KindOf(object)) {
    case HandleKind::kPen: return OBJ_PEN;
    case HandleKind::kBrush: return OBJ_BRUSH;
    case HandleKind::kFont: return OBJ_FONT;
    case HandleKind::kBitmap: return OBJ_BITMAP;
    case HandleKind::kRegion: return OBJ_REGION;
    case HandleKind::kDc: {
      auto dc = FindDc(static_cast<HDC>(object));
      return dc->kind == DcObject::Kind::kMemory ? OBJ_MEMDC : OBJ_DC;
    }
    default: Fail(win::ERROR_INVALID_HANDLE); return 0;
  }
}

// Only reports; no count moves. Regions are not among the types it knows.
HGDIOBJ GetCurrentObject(HDC dc_handle, UINT type) {
  auto dc = FindDc(dc_handle);
  if (!dc) {
    Fail(win::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (type) {
    case OBJ_PEN: return dc->pen_handle;
    case OBJ_BRUSH: return dc->brush_handle;
    case OBJ_FONT: return dc->font_handle;
    case OBJ_BITMAP: return dc->bitmap_handle;
    default: Fail(win::ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // Keeps the low four bits, so 0x101 counts as 1, PS_DASH. The result is 0 to 15 even for a
  // negative style, which is why only the upper bound is tested below.
  int base = style & PS_STYLE_MASK;
  if (base > PS_INSIDEFRAME || width < 0) {
    Fail(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObject>();
  p->width = std::max(width, 1);
  p->style = base;
  // Broken lines exist only at width 1: PS_DASH with width 3 becomes solid. PS_NULL and
  // PS_INSIDEFRAME keep their style at any width.
  if (p->width > 1 && base >= PS_DASH && base <= PS_DASHDOTDOT) p->style = PS_SOLID;
  // Drops the top byte, so the stored colour is plain 0x00BBGGRR; CLR_INVALID would become white.
  p->color = color & 0x00FFFFFF;
  return Add<HPEN>(HandleKind::kPen, p);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    Fail(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only x of the width point is used.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

// The style is left at BrushObject's default.
HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObject>();
  b->color = color & 0x00FFFFFF;
  return Add<HBRUSH>(HandleKind::kBrush, b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    Fail(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BrushObject>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0x00FFFFFF;
  return Add<HBRUSH>(HandleKind::kBrush, b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto source = FindBitmap(bitmap);
  if (!source) {
    Fail(win::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The brush gets a bitmap record of its own, without a handle. It takes no selection count on
  // the source, which may be in a DC now and may be deleted later.
  auto copy = std::make_shared<BitmapObject>(source->width, source->height, source->mono);
  copy->color = source->color;
  copy->mono_bits = source->mono_bits;
  auto b = std::make_shared<BrushObject>();
  b->style = BS_PATTERN;
  b->pattern = std::move(copy);
  // Kept as a number for GetObject to report; the pattern itself comes from the copy.
  b->pattern_handle = reinterpret_cast<uintptr_t>(bitmap);
  return Add<HBRUSH>(HandleKind::kBrush, b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    Fail(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // Returns the shared stock brush instead of a new one. The caller may still pass it to
    // DeleteObject, which leaves stock objects alone.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: Fail(win::ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) {
    Fail(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FontObject>();
  f->font = *font;
  // The caller's name may fill all 32 bytes without an ending zero; forcing one keeps later reads
  // inside the array.
  f->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return Add<HFONT>(HandleKind::kFont, f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                 DWORD clip_precision, DWORD quality, DWORD pitch_and_family, const char* face_name) {
  // Zeroed first, so a null face name gives an empty one, and the last byte, which strncpy never
  // reaches, ends a long one.
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strike_out);
  lf.lfCharSet = static_cast<BYTE>(char_set);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  if (face_name) std::strncpy(lf.lfFaceName, face_name, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

namespace {

// Corners may come in any order: (10, 20, 4, 8) becomes (4, 8, 10, 20).
RECT RegionRect(int left, int top, int right, int bottom) {
  // Windows orders the corners.
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  // A rectangle without width or height becomes all zeros: (5, 5, 5, 20) is stored as (0, 0, 0,
  // 0). GetRgnBox relies on this.
  if (r.left == r.right || r.top == r.bottom) r = RECT{0, 0, 0, 0};
  return r;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<RegionObject>();
  r->rect = RegionRect(left, top, right, bottom);
  return Add<HRGN>(HandleKind::kRegion, r);
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    Fail(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  auto r = FindRegion(region);
  if (!r) return Fail(win::ERROR_INVALID_HANDLE);
  // Changes the record in place, so the handle stays valid and holders of the same record see the
  // new rectangle.
  r->rect = RegionRect(left, top, right, bottom);
  return TRUE;
}

int GetRgnBox(HRGN region, RECT* rect) {
  auto r = FindRegion(region);
  // A null `rect` is reported with the same error as a stale handle.
  if (!r || !rect) {
    Fail(win::ERROR_INVALID_HANDLE);
    return ERROR;
  }
  *rect = r->rect;
  // Testing the width is enough, since RegionRect has already zeroed a rectangle that lacks only
  // height.
  return r->rect.right > r->rect.left ? SIMPLEREGION : NULLREGION;
}

}  // namespace gdi
