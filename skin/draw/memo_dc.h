// CMemoDC: an off-screen surface, a memory DC compatible with a target DC
// (the screen for a null target) with a bitmap selected into it, made in
// one step from a size, a bitmap resource, a bitmap file or a caller's
// bitmap. Drawing code paints into it and copies it out itself (BitBlt,
// StretchBlt): the surface never copies itself anywhere, not even when it
// is destroyed.
//
// The surface owns the bitmap it made or loaded; a caller's bitmap is only
// selected, and is unselected (the DC's earlier bitmap put back) when the
// surface goes, so it outlives the surface intact. The size is that of the
// bitmap, 0 x 0 without one.
//
// Throws CResourceException (a heap object, as every CException) when the
// memory DC cannot be made, when the size constructor's bitmap cannot be
// made, and when a bitmap resource of the resource-id constructor or of
// LoadBmp(UINT) does not load; a bitmap file or LoadBmp(module, id) that
// does not load leaves the surface without a bitmap and says nothing.
// Resources are looked up in the drawing layer's registry: the id
// constructor and LoadBmp(UINT) through MFC's resource search. For the
// thread that made it.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/geometry.h"
#include "platform/win/window_types.h"
#include "qor_skin_export.h"

namespace qor_skin {

class QOR_SKIN_API CMemoDC : public mfc::CDC {
  QOR_DECLARE_DYNAMIC(CMemoDC)
 public:
  // A new cx x cy bitmap compatible with the target (which must be given),
  // filled with `fill`.
  CMemoDC(mfc::CDC* target, int cx, int cy, gdi::COLORREF fill);
  CMemoDC(mfc::CDC* target, win::UINT resource_id);
  CMemoDC(mfc::CDC* target, win::HINSTANCE module, win::UINT resource_id);
  CMemoDC(mfc::CDC* target, mfc::CBitmap* bitmap);
  CMemoDC(mfc::CDC* target, const char* bmp_file);
  explicit CMemoDC(mfc::CDC* target);
  ~CMemoDC() override;

  void LoadBmp(mfc::CBitmap* bitmap);
  void LoadBmp(win::UINT resource_id);
  // 0 for a null module, a missing bitmap or one that cannot be taken.
  int LoadBmp(win::HINSTANCE module, win::UINT resource_id);
  // Takes the size from the bitmap without selecting it.
  void SetSize(gdi::HBITMAP bitmap);
  mfc::CSize GetSize() const { return mfc::CSize(cx_, cy_); }

  // On the memory DC's own handle.
  win::BOOL PtVisible(int x, int y) const override;
  win::BOOL RectVisible(const win::RECT* rect) const override;
  win::BOOL TextOut(int x, int y, const char* text, int count) override;
  win::BOOL ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, const char* text,
                       win::UINT count, int* dx) override;
  mfc::CSize TabbedTextOut(int x, int y, const char* text, int count, int tab_count, int* tabs,
                           int tab_origin) override;
  int DrawText(const char* text, int count, win::RECT* rect, win::UINT format) override;
  int DrawTextEx(char* text, int count, win::RECT* rect, win::UINT format,
                 gdi::DRAWTEXTPARAMS* params) override;
  win::BOOL GrayString(mfc::CBrush* brush, gdi::GRAYSTRINGPROC output, win::LPARAM data, int count, int x,
                       int y, int width, int height) override;
  int Escape(int escape, int count, const char* in, void* out) override;

  using mfc::CDC::DrawText;
  using mfc::CDC::DrawTextEx;
  using mfc::CDC::ExtTextOut;
  using mfc::CDC::PtVisible;
  using mfc::CDC::TabbedTextOut;
  using mfc::CDC::TextOut;

 private:
  void CreateMemoryDC(mfc::CDC* target);
  // Selects a bitmap, keeping the DC's first bitmap to put back.
  void Select(gdi::HBITMAP bitmap);
  // Makes `bitmap` the owned one, selected; false when it cannot be taken.
  bool TakeOwned(gdi::HBITMAP bitmap);

  gdi::HGDIOBJ previous_ = nullptr;
  mfc::CBitmap bitmap_;
  int cx_ = 0;
  int cy_ = 0;
};

}  // namespace qor_skin
