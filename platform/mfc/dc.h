// CDC: a device context with MFC's two handles. Output (drawing) goes to the
// output handle m_hDC; measuring and reading state (text extents and
// metrics, colours, modes, alignment, device capabilities) go to the
// attribute handle m_hAttribDC; setters and selections go to both. A plain
// CDC has one DC for both; derived surfaces may split them.
//
// A CDC owns the DC it made or was given (Attach) and deletes it when it is
// destroyed (a window DC is released), unless Detach took it back. FromHandle
// finds the CDC that owns a DC, else a temporary wrapper as for the drawing
// objects (gdi_object.h). The drawing objects a selection gives back are
// those of the replaced handles (FromHandle). Text is GBK; text calls are
// virtual, as in MFC, so that a surface can route them. A CDC is for one
// thread at a time.
#pragma once

#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/draw_text.h"
#include "platform/gdi/text.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/object.h"
#include "platform/mfc/string.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CDC : public CObject {
  QOR_DECLARE_DYNCREATE(CDC)
 public:
  CDC() = default;
  ~CDC() override;

  operator gdi::HDC() const { return m_hDC; }  // NOLINT: implicit as in MFC
  gdi::HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(gdi::HDC dc);

  // Takes a DC as both handles; FALSE when one is held already or dc is null.
  win::BOOL Attach(gdi::HDC dc);
  gdi::HDC Detach();
  virtual void SetAttribDC(gdi::HDC dc);
  virtual void SetOutputDC(gdi::HDC dc);
  virtual void ReleaseAttribDC();
  virtual void ReleaseOutputDC();
  // A memory DC compatible with `dc` (the screen for null).
  win::BOOL CreateCompatibleDC(CDC* dc);
  win::BOOL DeleteDC();
  win::BOOL IsPrinting() const { return m_bPrinting; }

  // Objects.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  virtual CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // The kind of the clip area that results (SIMPLEREGION, NULLREGION, ERROR).
  int SelectObject(CRgn* region);
  CGdiObject* SelectObject(CGdiObject* object);
  gdi::HGDIOBJ SelectObject(gdi::HGDIOBJ object);
  virtual CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // State.
  gdi::COLORREF GetTextColor() const { return gdi::GetTextColor(m_hAttribDC); }
  virtual gdi::COLORREF SetTextColor(gdi::COLORREF color);
  gdi::COLORREF GetBkColor() const { return gdi::GetBkColor(m_hAttribDC); }
  virtual gdi::COLORREF SetBkColor(gdi::COLORREF color);
  int GetBkMode() const { return gdi::GetBkMode(m_hAttribDC); }
  int SetBkMode(int mode);
  win::UINT GetTextAlign() const { return gdi::GetTextAlign(m_hAttribDC); }
  win::UINT SetTextAlign(win::UINT align);
  int GetROP2() const { return gdi::GetROP2(m_hAttribDC); }
  int SetROP2(int mode);
  int SetStretchBltMode(int mode);
  int SetPolyFillMode(int mode);
  CPoint SetBrushOrg(int x, int y);
  CPoint SetBrushOrg(win::POINT p) { return SetBrushOrg(p.x, p.y); }
  CPoint GetBrushOrg() const;
  gdi::COLORREF GetNearestColor(gdi::COLORREF color) const {
    return gdi::GetNearestColor(m_hAttribDC, color);
  }
  int GetDeviceCaps(int index) const { return gdi::GetDeviceCaps(m_hAttribDC, index); }

  // Clipping.
  virtual int SelectClipRgn(CRgn* region);
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(const win::RECT* rect);
  virtual int GetClipBox(win::RECT* rect) const;
  virtual win::BOOL PtVisible(int x, int y) const;
  win::BOOL PtVisible(win::POINT p) const { return PtVisible(p.x, p.y); }
  virtual win::BOOL RectVisible(const win::RECT* rect) const;

  // Lines and shapes.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(win::POINT p) { return MoveTo(p.x, p.y); }
  win::BOOL LineTo(int x, int y);
  win::BOOL LineTo(win::POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  win::BOOL Polyline(const win::POINT* points, int count) { return gdi::Polyline(m_hDC, points, count); }
  win::BOOL Polygon(const win::POINT* points, int count) { return gdi::Polygon(m_hDC, points, count); }
  win::BOOL Rectangle(int l, int t, int r, int b) { return gdi::Rectangle(m_hDC, l, t, r, b); }
  win::BOOL Rectangle(const win::RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  win::BOOL Ellipse(int l, int t, int r, int b) { return gdi::Ellipse(m_hDC, l, t, r, b); }
  win::BOOL Ellipse(const win::RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  win::BOOL RoundRect(int l, int t, int r, int b, int w, int h) {
    return gdi::RoundRect(m_hDC, l, t, r, b, w, h);
  }
  win::BOOL RoundRect(const win::RECT* r, win::POINT corner) {
    return RoundRect(r->left, r->top, r->right, r->bottom, corner.x, corner.y);
  }
  win::BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return gdi::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  win::BOOL Pie(const win::RECT* r, win::POINT start, win::POINT end) {
    return Pie(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y);
  }
  void FillRect(const win::RECT* rect, CBrush* brush);
  void FrameRect(const win::RECT* rect, CBrush* brush);
  void InvertRect(const win::RECT* rect) { gdi::InvertRect(m_hDC, rect); }
  // Fills with a colour through the background colour, which keeps that
  // colour afterwards, as in MFC. Negative sizes extend left and up.
  void FillSolidRect(const win::RECT* rect, gdi::COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, gdi::COLORREF color);
  // The left and top edges in one colour, the right and bottom in the other.
  void Draw3dRect(const win::RECT* rect, gdi::COLORREF top_left, gdi::COLORREF bottom_right);
  void Draw3dRect(int x, int y, int cx, int cy, gdi::COLORREF top_left, gdi::COLORREF bottom_right);

  // Pixels and blits.
  gdi::COLORREF GetPixel(int x, int y) const { return gdi::GetPixel(m_hDC, x, y); }
  gdi::COLORREF GetPixel(win::POINT p) const { return GetPixel(p.x, p.y); }
  gdi::COLORREF SetPixel(int x, int y, gdi::COLORREF color) { return gdi::SetPixel(m_hDC, x, y, color); }
  win::BOOL SetPixelV(int x, int y, gdi::COLORREF color) { return gdi::SetPixelV(m_hDC, x, y, color); }
  win::BOOL PatBlt(int x, int y, int w, int h, win::DWORD rop) {
    return gdi::PatBlt(m_hDC, x, y, w, h, rop);
  }
  win::BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, win::DWORD rop);
  win::BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                       win::DWORD rop);
  win::BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                           win::UINT transparent);

  // Text.
  virtual win::BOOL TextOut(int x, int y, const char* text, int count);
  win::BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
  virtual win::BOOL ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, const char* text,
                               win::UINT count, int* dx);
  win::BOOL ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, const CString& text,
                       int* dx) {
    return ExtTextOut(x, y, options, rect, text, static_cast<win::UINT>(text.GetLength()), dx);
  }
  virtual CSize TabbedTextOut(int x, int y, const char* text, int count, int tab_count, int* tabs,
                              int tab_origin);
  CSize TabbedTextOut(int x, int y, const CString& text, int tab_count, int* tabs, int tab_origin) {
    return TabbedTextOut(x, y, text, text.GetLength(), tab_count, tabs, tab_origin);
  }
  virtual int DrawText(const char* text, int count, win::RECT* rect, win::UINT format);
  int DrawText(const CString& text, win::RECT* rect, win::UINT format) {
    return DrawText(text, text.GetLength(), rect, format);
  }
  virtual int DrawTextEx(char* text, int count, win::RECT* rect, win::UINT format,
                         gdi::DRAWTEXTPARAMS* params);
  int DrawTextEx(const CString& text, win::RECT* rect, win::UINT format, gdi::DRAWTEXTPARAMS* params);
  virtual win::BOOL GrayString(CBrush* brush, gdi::GRAYSTRINGPROC output, win::LPARAM data, int count,
                               int x, int y, int width, int height);
  // Extents on the attribute DC, and on the output DC.
  CSize GetTextExtent(const char* text, int count) const;
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  CSize GetOutputTextExtent(const char* text, int count) const;
  CSize GetOutputTextExtent(const CString& text) const {
    return GetOutputTextExtent(text, text.GetLength());
  }
  win::BOOL GetTextMetrics(gdi::TEXTMETRIC* metrics) const {
    return gdi::GetTextMetrics(m_hAttribDC, metrics);
  }
  win::BOOL GetOutputTextMetrics(gdi::TEXTMETRIC* metrics) const {
    return gdi::GetTextMetrics(m_hDC, metrics);
  }
  win::BOOL GetCharWidth(win::UINT first, win::UINT last, int* widths) const {
    return gdi::GetCharWidth(m_hAttribDC, first, last, widths);
  }
  virtual int Escape(int escape, int count, const char* in, void* out);

  gdi::HDC m_hDC = nullptr;
  gdi::HDC m_hAttribDC = nullptr;
  win::BOOL m_bPrinting = win::FALSE;
};

}  // namespace mfc
