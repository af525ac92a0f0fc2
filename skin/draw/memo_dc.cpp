/*
 * Wraps a memory DC and manages the bitmap selected into it. Each constructor creates the DC
 * through CreateMemoryDC before any bitmap is handled. Bitmaps created or loaded here go through
 * TakeOwned and are deleted by this object, while a caller's CBitmap goes straight to Select and
 * is only borrowed. Both routes end in Select, which keeps the DC's initial bitmap for the
 * destructor. The text methods at the end forward to GDI on m_hDC.
 */
#include "skin/draw/memo_dc.h"

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/load_image.h"
#include "platform/gdi/objects.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/resource_exception.h"
#include "platform/win/resource.h"

namespace qor_skin {

using mfc::CDC;  // the record macros name the base without its namespace
QOR_IMPLEMENT_DYNAMIC(CMemoDC, CDC)

namespace {

// A bitmap resource found by MFC's search, through the UTF-16 call; null
// when it does not load.
gdi::HBITMAP LoadResourceBitmap(win::UINT id) {
  win::HINSTANCE module = mfc::AfxFindResourceHandle(win::MAKEINTRESOURCE(id), win::RT_BITMAP());
  return gdi::LoadBitmapW(module, win::MAKEINTRESOURCEW(id));
}

}  // namespace

void CMemoDC::CreateMemoryDC(mfc::CDC* target) {
  // A null target gives a DC compatible with the screen.
  gdi::HDC dc = gdi::CreateCompatibleDC(target ? target->m_hDC : nullptr);
  if (!dc) mfc::AfxThrowResourceException();
  Attach(dc);
}

CMemoDC::CMemoDC(mfc::CDC* target, int cx, int cy, gdi::COLORREF fill) {
  CreateMemoryDC(target);
  // A target is required here: without one there is no bitmap and the constructor throws.
  gdi::HBITMAP bitmap = target ? gdi::CreateCompatibleBitmap(target->m_hDC, cx, cy) : nullptr;
  if (!bitmap || !TakeOwned(bitmap)) {
    if (bitmap) gdi::DeleteObject(bitmap);
    mfc::AfxThrowResourceException();
  }
  // A new compatible bitmap has undefined contents, so it is painted over entirely. The old brush
  // is selected back before the local one is destroyed.
  mfc::CBrush brush;
  if (brush.CreateSolidBrush(fill)) {
    gdi::HGDIOBJ old = gdi::SelectObject(m_hDC, brush);
    gdi::PatBlt(m_hDC, 0, 0, cx, cy, gdi::PATCOPY);
    gdi::SelectObject(m_hDC, old);
  }
}

CMemoDC::CMemoDC(mfc::CDC* target, win::UINT resource_id) {
  CreateMemoryDC(target);
  LoadBmp(resource_id);
}

CMemoDC::CMemoDC(mfc::CDC* target, win::HINSTANCE module, win::UINT resource_id) {
  CreateMemoryDC(target);
  // The result is ignored, so a failed load leaves the DC with its initial bitmap, where the
  // constructor taking only an id throws.
  LoadBmp(module, resource_id);
}

// The bitmap remains the caller's and has to stay alive while it is selected here.
CMemoDC::CMemoDC(mfc::CDC* target, mfc::CBitmap* bitmap) {
  CreateMemoryDC(target);
  LoadBmp(bitmap);
}

CMemoDC::CMemoDC(mfc::CDC* target, const char* bmp_file) {
  CreateMemoryDC(target);
  gdi::HGDIOBJ loaded =
      bmp_file ? gdi::LoadImage(nullptr, bmp_file, gdi::IMAGE_BITMAP, 0, 0, gdi::LR_LOADFROMFILE)
               : nullptr;
  if (loaded && !TakeOwned(static_cast<gdi::HBITMAP>(loaded))) gdi::DeleteObject(loaded);
}

CMemoDC::CMemoDC(mfc::CDC* target) { CreateMemoryDC(target); }

CMemoDC::~CMemoDC() {
  // GDI does not delete a bitmap that is still selected into a DC, so the initial one goes back
  // first.
  if (previous_ && m_hDC) gdi::SelectObject(m_hDC, previous_);
  bitmap_.DeleteObject();
}

void CMemoDC::Select(gdi::HBITMAP bitmap) {
  gdi::HGDIOBJ old = gdi::SelectObject(m_hDC, bitmap);
  // Set once only: after selecting A and then B, the second call displaces A, but previous_ must
  // still name the DC's initial bitmap.
  if (!previous_) previous_ = old;
  SetSize(bitmap);
}

// Ownership passes only on true; after false the caller still has to delete the bitmap, as the
// callers here do.
bool CMemoDC::TakeOwned(gdi::HBITMAP bitmap) {
  if (bitmap_.GetSafeHandle()) {
    // The old owned bitmap leaves the DC before it is deleted.
    if (previous_) gdi::SelectObject(m_hDC, previous_);
    bitmap_.DeleteObject();
  }
  if (!bitmap_.Attach(bitmap)) return false;
  Select(bitmap);
  return true;
}

void CMemoDC::LoadBmp(mfc::CBitmap* bitmap) {
  if (!bitmap || !bitmap->GetSafeHandle()) return;
  // An owned bitmap displaced by this call stays in bitmap_ until the next TakeOwned or the
  // destructor.
  Select(*bitmap);
}

void CMemoDC::LoadBmp(win::UINT resource_id) {
  gdi::HBITMAP bitmap = LoadResourceBitmap(resource_id);
  if (!bitmap) mfc::AfxThrowResourceException();
  if (!TakeOwned(bitmap)) {
    gdi::DeleteObject(bitmap);
    mfc::AfxThrowResourceException();
  }
}

int CMemoDC::LoadBmp(win::HINSTANCE module, win::UINT resource_id) {
  if (!module) return 0;
  gdi::HBITMAP bitmap = gdi::LoadBitmap(module, win::MAKEINTRESOURCE(resource_id));
  if (!bitmap) return 0;
  if (!TakeOwned(bitmap)) {
    gdi::DeleteObject(bitmap);
    return 0;
  }
  return 1;
}

void CMemoDC::SetSize(gdi::HBITMAP bitmap) {
  gdi::BITMAP info{};
  // A handle that cannot be described leaves the recorded size as it was.
  if (!bitmap || !gdi::GetObject(bitmap, sizeof info, &info)) return;
  cx_ = info.bmWidth;
  cy_ = info.bmHeight;
}

win::BOOL CMemoDC::PtVisible(int x, int y) const { return gdi::PtVisible(m_hDC, x, y); }

win::BOOL CMemoDC::RectVisible(const win::RECT* rect) const { return gdi::RectVisible(m_hDC, rect); }

win::BOOL CMemoDC::TextOut(int x, int y, const char* text, int count) {
  return gdi::TextOut(m_hDC, x, y, text, count);
}

win::BOOL CMemoDC::ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, const char* text,
                              win::UINT count, int* dx) {
  return gdi::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
}

mfc::CSize CMemoDC::TabbedTextOut(int x, int y, const char* text, int count, int tab_count, int* tabs,
                                  int tab_origin) {
  win::LONG extent = gdi::TabbedTextOut(m_hDC, x, y, text, count, tab_count, tabs, tab_origin);
  // The width is in the low word and the height in the high word: 0x00100050 means 80 by 16.
  return mfc::CSize(static_cast<int>(extent & 0xFFFF), static_cast<int>((extent >> 16) & 0xFFFF));
}

int CMemoDC::DrawText(const char* text, int count, win::RECT* rect, win::UINT format) {
  return gdi::DrawText(m_hDC, text, count, rect, format);
}

int CMemoDC::DrawTextEx(char* text, int count, win::RECT* rect, win::UINT format,
                        gdi::DRAWTEXTPARAMS* params) {
  return gdi::DrawTextEx(m_hDC, text, count, rect, format, params);
}

win::BOOL CMemoDC::GrayString(mfc::CBrush* brush, gdi::GRAYSTRINGPROC output, win::LPARAM data, int count,
                              int x, int y, int width, int height) {
  // Converting to HBRUSH dereferences the pointer, so a null brush is passed on as a null handle.
  return gdi::GrayString(m_hDC, brush ? static_cast<gdi::HBRUSH>(*brush) : nullptr, output, data, count,
                         x, y, width, height);
}

int CMemoDC::Escape(int escape, int count, const char* in, void* out) {
  return gdi::Escape(m_hDC, escape, count, in, out);
}

}  // namespace qor_skin
