/*
 * Wraps the gdi functions in a CDC object that may hold two device contexts, one for output and
 * one for attributes. Selections and most setters write the output DC first and the attribute DC
 * second, so the old value they return is the attribute DC's. Drawing calls go straight to the
 * output DC. A process-wide handle map ties DCs to their CDC objects: Attach enters a handle and
 * Detach removes it before the fields are cleared. Destruction and DeleteDC both go through
 * Detach, so the map no longer names a DC when it is deleted.
 */
#include "platform/mfc/dc.h"

#include <algorithm>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/handle_map_internal.h"

namespace mfc {

namespace {

// Built on first use and never destroyed, so lookups still work while other statics are torn down
// at exit. The three functions make a wrapper for an unknown handle, empty a wrapper, and test
// whether a handle still names a GDI object. Emptying matters because ~CDC deletes whatever m_hDC
// holds, and a wrapper does not own its DC.
detail::HandleMap<gdi::HDC, CDC>& Map() {
  static auto* map =
      new detail::HandleMap<gdi::HDC, CDC>({[](gdi::HDC h) {
                                              auto dc = std::make_unique<CDC>();
                                              dc->m_hDC = dc->m_hAttribDC = h;
                                              return dc;
                                            },
                                            [](CDC* dc) { dc->m_hDC = dc->m_hAttribDC = nullptr; },
                                            [](gdi::HDC h) { return gdi::GetObjectType(h) != 0; }});
  return *map;
}

// Selects into both handles and gives back what the attribute DC held.
gdi::HGDIOBJ SelectBoth(const CDC& dc, gdi::HGDIOBJ object) {
  gdi::HGDIOBJ old = nullptr;
  // Skipped when both handles are the same DC. A second selection would then return the object
  // just selected: with pen A held, selecting B twice would report B as the old pen instead of A.
  if (dc.m_hDC && dc.m_hDC != dc.m_hAttribDC) old = gdi::SelectObject(dc.m_hDC, object);
  if (dc.m_hAttribDC) old = gdi::SelectObject(dc.m_hAttribDC, object);
  return old;
}

// Applies one setter to both DCs in the same order as SelectBoth. With neither handle set, nothing
// is called and the result is a zero value.
template <typename T>
T Both(const CDC& dc, T (*set)(gdi::HDC, T), T value) {
  T old{};
  if (dc.m_hDC && dc.m_hDC != dc.m_hAttribDC) old = set(dc.m_hDC, value);
  if (dc.m_hAttribDC) old = set(dc.m_hAttribDC, value);
  return old;
}

}  // namespace

QOR_IMPLEMENT_DYNCREATE(CDC, CObject)

CDC::~CDC() {
  // Detach clears the fields and hands back the output DC for deletion. Its virtual Release calls
  // reach CDC's own versions here, since any derived part is already destroyed. A separate
  // attribute DC is dropped, not deleted.
  if (m_hDC) gdi::DeleteDC(Detach());
}

CDC* CDC::FromHandle(gdi::HDC dc) { return Map().FromHandle(dc); }

win::BOOL CDC::Attach(gdi::HDC dc) {
  // On FALSE nothing has changed, and the caller still owns the DC it passed.
  if (m_hDC || !dc) return win::FALSE;
  m_hDC = m_hAttribDC = dc;
  Map().Enter(dc, this);
  return win::TRUE;
}

// The handle is read first because the Release calls clear it. Only the output DC is returned;
// whoever set a different attribute DC must keep track of that one.
gdi::HDC CDC::Detach() {
  gdi::HDC dc = m_hDC;
  if (dc) Map().Leave(dc, this);
  ReleaseAttribDC();
  ReleaseOutputDC();
  return dc;
}

// These setters change only the field and leave the handle map alone, so FromHandle does not learn
// of a DC set this way.
void CDC::SetAttribDC(gdi::HDC dc) { m_hAttribDC = dc; }
void CDC::SetOutputDC(gdi::HDC dc) { m_hDC = dc; }
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }
void CDC::ReleaseOutputDC() { m_hDC = nullptr; }

win::BOOL CDC::CreateCompatibleDC(CDC* dc) {
  // A failed creation yields null, which Attach turns into FALSE.
  return Attach(gdi::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

// A second call returns FALSE, because Detach has already cleared the handle.
win::BOOL CDC::DeleteDC() {
  if (!m_hDC) return win::FALSE;
  return gdi::DeleteDC(Detach());
}

// A null pen selects nothing and returns null. The overloads for brush, font and bitmap follow the
// same pattern.
CPen* CDC::SelectObject(CPen* pen) {
  return pen ? CPen::FromHandle(static_cast<gdi::HPEN>(SelectBoth(*this, pen->m_hObject))) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return brush ? CBrush::FromHandle(static_cast<gdi::HBRUSH>(SelectBoth(*this, brush->m_hObject)))
               : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
  return font ? CFont::FromHandle(static_cast<gdi::HFONT>(SelectBoth(*this, font->m_hObject))) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return bitmap ? CBitmap::FromHandle(static_cast<gdi::HBITMAP>(SelectBoth(*this, bitmap->m_hObject)))
                : nullptr;
}
// Selecting a region returns a small region kind in place of a handle, so the result is converted
// to an int and never looked up as an object.
int CDC::SelectObject(CRgn* region) {
  if (!region) return gdi::ERROR;
  return static_cast<int>(reinterpret_cast<uintptr_t>(SelectBoth(*this, region->m_hObject)));
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return object ? CGdiObject::FromHandle(SelectBoth(*this, object->m_hObject)) : nullptr;
}
gdi::HGDIOBJ CDC::SelectObject(gdi::HGDIOBJ object) { return SelectBoth(*this, object); }
// An index without a stock object returns null and leaves the current selection as it was.
CGdiObject* CDC::SelectStockObject(int index) {
  gdi::HGDIOBJ stock = gdi::GetStockObject(index);
  return stock ? CGdiObject::FromHandle(SelectBoth(*this, stock)) : nullptr;
}

// The four GetCurrent calls ask the output DC. With split handles this can differ from what a
// selection returns, which comes from the attribute DC.
CPen* CDC::GetCurrentPen() const {
  return CPen::FromHandle(static_cast<gdi::HPEN>(gdi::GetCurrentObject(m_hDC, gdi::OBJ_PEN)));
}
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<gdi::HBRUSH>(gdi::GetCurrentObject(m_hDC, gdi::OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<gdi::HFONT>(gdi::GetCurrentObject(m_hDC, gdi::OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<gdi::HBITMAP>(gdi::GetCurrentObject(m_hDC, gdi::OBJ_BITMAP)));
}

gdi::COLORREF CDC::SetTextColor(gdi::COLORREF color) {
  return Both<gdi::COLORREF>(*this, gdi::SetTextColor, color);
}
gdi::COLORREF CDC::SetBkColor(gdi::COLORREF color) {
  return Both<gdi::COLORREF>(*this, gdi::SetBkColor, color);
}
int CDC::SetBkMode(int mode) { return Both<int>(*this, gdi::SetBkMode, mode); }
win::UINT CDC::SetTextAlign(win::UINT align) { return Both<win::UINT>(*this, gdi::SetTextAlign, align); }
int CDC::SetROP2(int mode) { return Both<int>(*this, gdi::SetROP2, mode); }
int CDC::SetStretchBltMode(int mode) { return Both<int>(*this, gdi::SetStretchBltMode, mode); }
int CDC::SetPolyFillMode(int mode) { return Both<int>(*this, gdi::SetPolyFillMode, mode); }

// Brush origin matters only for drawing, so it is set and read on the output DC alone.
CPoint CDC::SetBrushOrg(int x, int y) {
  win::POINT old{0, 0};
  gdi::SetBrushOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::GetBrushOrg() const {
  win::POINT p{0, 0};
  gdi::GetBrushOrgEx(m_hDC, &p);
  return p;
}

// A null region removes the clip region. The kind returned is the attribute DC's if there is one,
// and ERROR when no handle is set.
int CDC::SelectClipRgn(CRgn* region) {
  gdi::HRGN r = region ? static_cast<gdi::HRGN>(region->m_hObject) : nullptr;
  int kind = gdi::ERROR;
  if (m_hDC && m_hDC != m_hAttribDC) kind = gdi::SelectClipRgn(m_hDC, r);
  if (m_hAttribDC) kind = gdi::SelectClipRgn(m_hAttribDC, r);
  return kind;
}
int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  int kind = gdi::ERROR;
  if (m_hDC && m_hDC != m_hAttribDC) kind = gdi::IntersectClipRect(m_hDC, left, top, right, bottom);
  if (m_hAttribDC) kind = gdi::IntersectClipRect(m_hAttribDC, left, top, right, bottom);
  return kind;
}
// The rectangle is read without a check, so it must not be null.
int CDC::IntersectClipRect(const win::RECT* r) {
  return IntersectClipRect(r->left, r->top, r->right, r->bottom);
}
int CDC::GetClipBox(win::RECT* rect) const { return gdi::GetClipBox(m_hDC, rect); }
win::BOOL CDC::PtVisible(int x, int y) const { return gdi::PtVisible(m_hDC, x, y); }
win::BOOL CDC::RectVisible(const win::RECT* rect) const { return gdi::RectVisible(m_hDC, rect); }

CPoint CDC::MoveTo(int x, int y) {
  win::POINT old{0, 0};
  if (m_hDC && m_hDC != m_hAttribDC) gdi::MoveToEx(m_hDC, x, y, &old);
  // Overwrites old, so with split handles the attribute DC's previous position is returned.
  if (m_hAttribDC) gdi::MoveToEx(m_hAttribDC, x, y, &old);
  return old;
}
win::BOOL CDC::LineTo(int x, int y) {
  // Keeps the attribute DC's position at the line's end, where GetCurrentPosition reads it. With
  // one shared DC this must be skipped: for a line from (0,0) to (10,0) it would move the start to
  // (10,0) before anything was drawn.
  if (m_hAttribDC && m_hAttribDC != m_hDC) gdi::MoveToEx(m_hAttribDC, x, y, nullptr);
  return gdi::LineTo(m_hDC, x, y);
}
CPoint CDC::GetCurrentPosition() const {
  win::POINT p{0, 0};
  gdi::GetCurrentPositionEx(m_hAttribDC, &p);
  return p;
}

void CDC::FillRect(const win::RECT* rect, CBrush* brush) {
  gdi::FillRect(m_hDC, rect, brush ? static_cast<gdi::HBRUSH>(brush->m_hObject) : nullptr);
}
void CDC::FrameRect(const win::RECT* rect, CBrush* brush) {
  gdi::FrameRect(m_hDC, rect, brush ? static_cast<gdi::HBRUSH>(brush->m_hObject) : nullptr);
}
// Draws no text: ETO_OPAQUE with a zero count just fills the rectangle with the background colour.
// The colour is set on the output DC only, so GetBkColor on a split CDC does not show it.
void CDC::FillSolidRect(const win::RECT* rect, gdi::COLORREF color) {
  if (!rect) return;
  gdi::SetBkColor(m_hDC, color);
  CRect r(rect);
  // Swaps reversed edges, which lets callers pass negative sizes; Draw3dRect relies on this.
  r.NormalizeRect();
  gdi::ExtTextOut(m_hDC, 0, 0, gdi::ETO_OPAQUE, &r, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, gdi::COLORREF color) {
  CRect r(x, y, x + cx, y + cy);
  FillSolidRect(&r, color);
}
void CDC::Draw3dRect(const win::RECT* r, gdi::COLORREF top_left, gdi::COLORREF bottom_right) {
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, top_left, bottom_right);
}
// For x 10, y 20, cx 30, cy 15, the top edge covers columns 10 to 38 and the left edge rows 20 to
// 33. The negative sizes turn right into column 39 and bottom into row 34, both inside the box.
// The top right and bottom left corners therefore take the bottom_right colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, gdi::COLORREF top_left, gdi::COLORREF bottom_right) {
  FillSolidRect(x, y, cx - 1, 1, top_left);
  FillSolidRect(x, y, 1, cy - 1, top_left);
  FillSolidRect(x + cx, y, -1, cy, bottom_right);
  FillSolidRect(x, y + cy, cx, -1, bottom_right);
}

// Pixels come from the source's output DC. A null src passes a null DC, which suits raster
// operations that use no source.
win::BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, win::DWORD rop) {
  return gdi::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
}
win::BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                          win::DWORD rop) {
  return gdi::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
}
win::BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                              win::UINT transparent) {
  return gdi::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, transparent);
}

win::BOOL CDC::TextOut(int x, int y, const char* text, int count) {
  return gdi::TextOut(m_hDC, x, y, text, count);
}
win::BOOL CDC::ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, const char* text,
                          win::UINT count, int* dx) {
  return gdi::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
}
CSize CDC::TabbedTextOut(int x, int y, const char* text, int count, int tab_count, int* tabs,
                         int tab_origin) {
  auto packed =
      static_cast<uint32_t>(gdi::TabbedTextOut(m_hDC, x, y, text, count, tab_count, tabs, tab_origin));
  // The extent comes packed, width in the low word and height in the high word: 0x00100064 is 100
  // wide and 16 high.
  return CSize(win::LOWORD(packed), win::HIWORD(packed));
}
int CDC::DrawText(const char* text, int count, win::RECT* rect, win::UINT format) {
  return gdi::DrawText(m_hDC, text, count, rect, format);
}
int CDC::DrawTextEx(char* text, int count, win::RECT* rect, win::UINT format,
                    gdi::DRAWTEXTPARAMS* params) {
  return gdi::DrawTextEx(m_hDC, text, count, rect, format, params);
}
int CDC::DrawTextEx(const CString& text, win::RECT* rect, win::UINT format, gdi::DRAWTEXTPARAMS* params) {
  // DrawTextEx may write into its buffer, for instance when adding an ellipsis, so it gets a copy
  // and the caller's string stays unchanged.
  std::string copy = text.str();
  return DrawTextEx(copy.data(), static_cast<int>(copy.size()), rect, format, params);
}
win::BOOL CDC::GrayString(CBrush* brush, gdi::GRAYSTRINGPROC output, win::LPARAM data, int count, int x,
                          int y, int width, int height) {
  return gdi::GrayString(m_hDC, brush ? static_cast<gdi::HBRUSH>(brush->m_hObject) : nullptr, output,
                         data, count, x, y, width, height);
}

CSize CDC::GetTextExtent(const char* text, int count) const {
  // Starts at zero so that a call that writes nothing gives an empty size.
  win::SIZE size{0, 0};
  gdi::GetTextExtentPoint32(m_hAttribDC, text, count, &size);
  return size;
}
CSize CDC::GetOutputTextExtent(const char* text, int count) const {
  win::SIZE size{0, 0};
  gdi::GetTextExtentPoint32(m_hDC, text, count, &size);
  return size;
}

int CDC::Escape(int escape, int count, const char* in, void* out) {
  return gdi::Escape(m_hDC, escape, count, in, out);
}

}  // namespace mfc
