/*
 * Ties GDI handles to C++ objects that delete them. The create methods pass their new handle
 * through Take to Attach, which stores it and enters the object in a shared handle map; Detach
 * undoes both. DeleteObject, which the destructor also runs, detaches before it frees the handle.
 * The FromHandle methods go the other way and ask the map for the object of a handle, with
 * MakeWrapper supplying the map's way to build one.
 */
#include "platform/mfc/gdi_object.h"

#include "platform/gdi/colors.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/load_image.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/handle_map_internal.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/resource_exception.h"
#include "platform/win/resource.h"

namespace mfc {

namespace {

// The class follows the handle's GDI type, so that the dynamic_cast in the typed FromHandle
// methods can succeed. Types without a class here give null.
std::unique_ptr<CGdiObject> MakeWrapper(gdi::HGDIOBJ handle) {
  std::unique_ptr<CGdiObject> object;
  switch (gdi::GetObjectType(handle)) {
    case gdi::OBJ_PEN: object = std::make_unique<CPen>(); break;
    case gdi::OBJ_BRUSH: object = std::make_unique<CBrush>(); break;
    case gdi::OBJ_FONT: object = std::make_unique<CFont>(); break;
    case gdi::OBJ_BITMAP: object = std::make_unique<CBitmap>(); break;
    case gdi::OBJ_REGION: object = std::make_unique<CRgn>(); break;
    default: return nullptr;
  }
  // Set directly, since Attach would also enter the object in the map.
  object->m_hObject = handle;
  return object;
}

detail::HandleMap<gdi::HGDIOBJ, CGdiObject>& Map() {
  // The map is never freed, so objects destroyed during program exit can still leave it. The
  // second function clears a wrapper's handle: its destructor calls DeleteObject, which would
  // otherwise delete a handle the wrapper does not own. The third takes a handle as live while GDI
  // reports a type for it.
  static auto* map = new detail::HandleMap<gdi::HGDIOBJ, CGdiObject>(
      {&MakeWrapper, [](CGdiObject* o) { o->m_hObject = nullptr; },
       [](gdi::HGDIOBJ h) { return gdi::GetObjectType(h) != 0; }});
  return *map;
}

// Takes a new handle into an object; FALSE (deleting nothing) for null.
win::BOOL Take(CGdiObject* object, gdi::HGDIOBJ handle) {
  return handle ? object->Attach(handle) : win::FALSE;
}

}  // namespace

QOR_IMPLEMENT_DYNCREATE(CGdiObject, CObject)
QOR_IMPLEMENT_DYNCREATE(CPen, CGdiObject)
QOR_IMPLEMENT_DYNCREATE(CBrush, CGdiObject)
QOR_IMPLEMENT_DYNCREATE(CFont, CGdiObject)
QOR_IMPLEMENT_DYNCREATE(CBitmap, CGdiObject)
QOR_IMPLEMENT_DYNCREATE(CRgn, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

win::BOOL CGdiObject::Attach(gdi::HGDIOBJ handle) {
  // An object holds one handle at a time; call DeleteObject or Detach before creating or attaching
  // another.
  if (m_hObject || !handle) return win::FALSE;
  m_hObject = handle;
  Map().Enter(handle, this);
  return win::TRUE;
}

gdi::HGDIOBJ CGdiObject::Detach() {
  gdi::HGDIOBJ handle = m_hObject;
  // The map entry is removed while the handle is still known. Afterwards the caller owns the
  // handle and must delete it.
  if (handle) Map().Leave(handle, this);
  m_hObject = nullptr;
  return handle;
}

win::BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return win::FALSE;
  // Detach runs first, so the map holds no entry for a freed handle, whose value GDI may give to a
  // new object. The object ends up empty even if the deletion fails.
  return gdi::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, void* out) const { return gdi::GetObject(m_hObject, size, out); }

win::UINT CGdiObject::GetObjectType() const { return gdi::GetObjectType(m_hObject); }

win::BOOL CGdiObject::CreateStockObject(int index) { return Take(this, gdi::GetStockObject(index)); }

CGdiObject* CGdiObject::FromHandle(gdi::HGDIOBJ handle) { return Map().FromHandle(handle); }

CPen::CPen(int style, int width, gdi::COLORREF color) {
  // A constructor has no result to return, so failure is thrown; CreatePen called directly returns
  // FALSE instead.
  if (!CreatePen(style, width, color)) AfxThrowResourceException();
}
win::BOOL CPen::CreatePen(int style, int width, gdi::COLORREF color) {
  return Take(this, gdi::CreatePen(style, width, color));
}
win::BOOL CPen::CreatePenIndirect(const gdi::LOGPEN* pen) {
  return Take(this, gdi::CreatePenIndirect(pen));
}
// Gives null when the handle's object is of another class, such as a brush.
CPen* CPen::FromHandle(gdi::HPEN pen) { return dynamic_cast<CPen*>(CGdiObject::FromHandle(pen)); }

CBrush::CBrush(gdi::COLORREF color) {
  if (!CreateSolidBrush(color)) AfxThrowResourceException();
}
win::BOOL CBrush::CreateSolidBrush(gdi::COLORREF color) {
  return Take(this, gdi::CreateSolidBrush(color));
}
win::BOOL CBrush::CreateHatchBrush(int hatch, gdi::COLORREF color) {
  return Take(this, gdi::CreateHatchBrush(hatch, color));
}
win::BOOL CBrush::CreatePatternBrush(const CBitmap* bitmap) {
  // Tested here because the next line reads the bitmap's handle.
  if (!bitmap) return win::FALSE;
  return Take(this, gdi::CreatePatternBrush(static_cast<gdi::HBITMAP>(bitmap->m_hObject)));
}
win::BOOL CBrush::CreateBrushIndirect(const gdi::LOGBRUSH* brush) {
  return Take(this, gdi::CreateBrushIndirect(brush));
}
win::BOOL CBrush::CreateSysColorBrush(int index) { return Take(this, gdi::GetSysColorBrush(index)); }
CBrush* CBrush::FromHandle(gdi::HBRUSH brush) {
  return dynamic_cast<CBrush*>(CGdiObject::FromHandle(brush));
}

win::BOOL CFont::CreateFontIndirect(const gdi::LOGFONT* font) {
  return Take(this, gdi::CreateFontIndirect(font));
}
win::BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                            win::BYTE italic, win::BYTE underline, win::BYTE strike_out,
                            win::BYTE char_set, win::BYTE out_precision, win::BYTE clip_precision,
                            win::BYTE quality, win::BYTE pitch_and_family, const char* face_name) {
  return Take(this, gdi::CreateFont(height, width, escapement, orientation, weight, italic, underline,
                                    strike_out, char_set, out_precision, clip_precision, quality,
                                    pitch_and_family, face_name));
}
win::BOOL CFont::CreatePointFont(int point_size, const char* face_name, CDC* dc) {
  gdi::LOGFONT lf{};
  lf.lfCharSet = gdi::DEFAULT_CHARSET;
  // Holds tenths of a point, not pixels, until CreatePointFontIndirect converts it.
  lf.lfHeight = point_size;
  if (face_name) {
    // Copying stops one short of the array's size, so the last element keeps the zero from lf{}
    // and ends even a cut name.
    for (int i = 0; i < gdi::LF_FACESIZE - 1 && face_name[i]; ++i) lf.lfFaceName[i] = face_name[i];
  }
  return CreatePointFontIndirect(&lf, dc);
}
win::BOOL CFont::CreatePointFontIndirect(const gdi::LOGFONT* font, CDC* dc) {
  if (!font) return win::FALSE;
  // Works on a copy; the caller's font keeps its height in tenths of a point.
  gdi::LOGFONT lf = *font;
  // The resolution comes from the DC's attribute handle. Without one the screen's DC is borrowed,
  // and only that one is released below.
  gdi::HDC handle = dc && dc->m_hAttribDC ? dc->m_hAttribDC : nullptr;
  gdi::HDC screen = handle ? nullptr : gdi::GetDC(nullptr);
  int dpi = gdi::GetDeviceCaps(handle ? handle : screen, gdi::LOGPIXELSY);
  if (screen) gdi::ReleaseDC(nullptr, screen);
  // Keeps a failed query from producing a height of 0.
  if (dpi <= 0) dpi = 96;
  // Tenths of a point at the DC's pixels an inch, truncated, as an em height.
  int64_t pixels = static_cast<int64_t>(dpi) * lf.lfHeight / 720;
  // 120 tenths (12 points) at 96 pixels an inch give 96 * 120 / 720 = 16, stored as -16; 100
  // tenths give 13.33, stored as -13. A negative height asks for the em height, a positive one for
  // the cell height. The input's sign is dropped, so -120 also ends as -16. The 64-bit product
  // cannot overflow.
  lf.lfHeight = -static_cast<win::LONG>(pixels < 0 ? -pixels : pixels);
  return CreateFontIndirect(&lf);
}
CFont* CFont::FromHandle(gdi::HFONT font) { return dynamic_cast<CFont*>(CGdiObject::FromHandle(font)); }

win::BOOL CBitmap::CreateBitmap(int width, int height, win::UINT planes, win::UINT bits_per_pixel,
                                const void* bits) {
  return Take(this, gdi::CreateBitmap(width, height, planes, bits_per_pixel, bits));
}
win::BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  // A null dc is passed on as a null handle.
  return Take(this, gdi::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}
win::BOOL CBitmap::LoadBitmap(win::UINT id) { return LoadBitmap(win::MAKEINTRESOURCE(id)); }
win::BOOL CBitmap::LoadBitmap(const char* name) {
  // The same name and type first select the module that has the resource, then the bitmap is
  // loaded from that module.
  return Take(this, gdi::LoadBitmap(AfxFindResourceHandle(name, win::RT_BITMAP()), name));
}
win::DWORD CBitmap::GetBitmapBits(win::DWORD size, void* bits) const {
  return static_cast<win::DWORD>(gdi::GetBitmapBits(*this, static_cast<win::LONG>(size), bits));
}
win::DWORD CBitmap::SetBitmapBits(win::DWORD size, const void* bits) {
  return static_cast<win::DWORD>(gdi::SetBitmapBits(*this, size, bits));
}
CBitmap* CBitmap::FromHandle(gdi::HBITMAP bitmap) {
  // Null when the handle belongs to an object that is not a CBitmap.
  return dynamic_cast<CBitmap*>(CGdiObject::FromHandle(bitmap));
}

win::BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  return Take(this, gdi::CreateRectRgn(left, top, right, bottom));
}
win::BOOL CRgn::CreateRectRgnIndirect(const win::RECT* rect) {
  return Take(this, gdi::CreateRectRgnIndirect(rect));
}
void CRgn::SetRectRgn(int left, int top, int right, int bottom) {
  // Reshapes the region already held and attaches nothing new, so a region must have been created
  // before.
  gdi::SetRectRgn(*this, left, top, right, bottom);
}
void CRgn::SetRectRgn(const win::RECT* rect) {
  // A null rectangle leaves the region as it was.
  if (rect) SetRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}
int CRgn::GetRgnBox(win::RECT* rect) const { return gdi::GetRgnBox(*this, rect); }
CRgn* CRgn::FromHandle(gdi::HRGN region) { return dynamic_cast<CRgn*>(CGdiObject::FromHandle(region)); }

}  // namespace mfc
