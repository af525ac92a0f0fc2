// The drawing objects as MFC wraps them: CPen, CBrush, CFont, CBitmap and
// CRgn over the handles of platform/gdi. An object owns the handle it made or
// was given (Attach) and deletes it when it is destroyed, unless Detach took
// it back first.
//
// FromHandle gives the object of a handle: the one that owns it when the
// calling thread has one, otherwise a temporary wrapper that owns nothing.
// Temporary wrappers belong to the calling thread and live until their
// handle has been deleted and a later FromHandle looks, or until the thread
// ends; so a pointer from FromHandle is good while its handle lives, as the
// DC calls use it (the object that a SelectObject gives back). Objects are
// for one thread at a time, as the handles are.
#pragma once

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/objects.h"
#include "platform/mfc/object.h"
#include "qor_platform_export.h"

namespace mfc {

class CDC;

class QOR_PLATFORM_API CGdiObject : public CObject {
  QOR_DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;

  gdi::HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator gdi::HGDIOBJ() const { return m_hObject; }  // NOLINT: implicit as in MFC

  // FALSE when the object holds a handle already or `handle` is null.
  win::BOOL Attach(gdi::HGDIOBJ handle);
  gdi::HGDIOBJ Detach();
  // Deletes the handle (FALSE when there is none or it cannot go, being
  // selected into a DC).
  win::BOOL DeleteObject();
  int GetObject(int size, void* out) const;
  win::UINT GetObjectType() const;
  win::BOOL CreateStockObject(int index);

  static CGdiObject* FromHandle(gdi::HGDIOBJ handle);

  gdi::HGDIOBJ m_hObject = nullptr;
};

class QOR_PLATFORM_API CPen : public CGdiObject {
  QOR_DECLARE_DYNCREATE(CPen)
 public:
  CPen() = default;
  // Throws CResourceException when the pen cannot be made.
  CPen(int style, int width, gdi::COLORREF color);
  win::BOOL CreatePen(int style, int width, gdi::COLORREF color);
  win::BOOL CreatePenIndirect(const gdi::LOGPEN* pen);
  int GetLogPen(gdi::LOGPEN* pen) const { return GetObject(sizeof *pen, pen); }
  operator gdi::HPEN() const { return static_cast<gdi::HPEN>(m_hObject); }  // NOLINT
  static CPen* FromHandle(gdi::HPEN pen);
};

class QOR_PLATFORM_API CBrush : public CGdiObject {
  QOR_DECLARE_DYNCREATE(CBrush)
 public:
  CBrush() = default;
  // A solid brush; throws CResourceException when it cannot be made.
  explicit CBrush(gdi::COLORREF color);
  win::BOOL CreateSolidBrush(gdi::COLORREF color);
  win::BOOL CreateHatchBrush(int hatch, gdi::COLORREF color);
  win::BOOL CreatePatternBrush(const class CBitmap* bitmap);
  win::BOOL CreateBrushIndirect(const gdi::LOGBRUSH* brush);
  win::BOOL CreateSysColorBrush(int index);
  int GetLogBrush(gdi::LOGBRUSH* brush) const { return GetObject(sizeof *brush, brush); }
  operator gdi::HBRUSH() const { return static_cast<gdi::HBRUSH>(m_hObject); }  // NOLINT
  static CBrush* FromHandle(gdi::HBRUSH brush);
};

class QOR_PLATFORM_API CFont : public CGdiObject {
  QOR_DECLARE_DYNCREATE(CFont)
 public:
  CFont() = default;
  win::BOOL CreateFontIndirect(const gdi::LOGFONT* font);
  win::BOOL CreateFont(int height, int width, int escapement, int orientation, int weight,
                       win::BYTE italic, win::BYTE underline, win::BYTE strike_out, win::BYTE char_set,
                       win::BYTE out_precision, win::BYTE clip_precision, win::BYTE quality,
                       win::BYTE pitch_and_family, const char* face_name);
  // A font of `point_size` tenths of a point: the em is point_size / 720 of
  // the DC's LOGPIXELSY (the screen's, 96, without a DC), truncated, as a
  // negative height. The other fields are 0 (weight FW_NORMAL).
  win::BOOL CreatePointFont(int point_size, const char* face_name, CDC* dc = nullptr);
  win::BOOL CreatePointFontIndirect(const gdi::LOGFONT* font, CDC* dc = nullptr);
  int GetLogFont(gdi::LOGFONT* font) const { return GetObject(sizeof *font, font); }
  operator gdi::HFONT() const { return static_cast<gdi::HFONT>(m_hObject); }  // NOLINT
  static CFont* FromHandle(gdi::HFONT font);
};

class QOR_PLATFORM_API CBitmap : public CGdiObject {
  QOR_DECLARE_DYNCREATE(CBitmap)
 public:
  CBitmap() = default;
  win::BOOL CreateBitmap(int width, int height, win::UINT planes, win::UINT bits_per_pixel,
                         const void* bits);
  win::BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // A bitmap resource of the resource module (AfxGetResourceHandle).
  win::BOOL LoadBitmap(win::UINT id);
  win::BOOL LoadBitmap(const char* name);
  int GetBitmap(gdi::BITMAP* bitmap) const { return GetObject(sizeof *bitmap, bitmap); }
  win::DWORD GetBitmapBits(win::DWORD size, void* bits) const;
  win::DWORD SetBitmapBits(win::DWORD size, const void* bits);
  operator gdi::HBITMAP() const { return static_cast<gdi::HBITMAP>(m_hObject); }  // NOLINT
  static CBitmap* FromHandle(gdi::HBITMAP bitmap);
};

class QOR_PLATFORM_API CRgn : public CGdiObject {
  QOR_DECLARE_DYNCREATE(CRgn)
 public:
  CRgn() = default;
  win::BOOL CreateRectRgn(int left, int top, int right, int bottom);
  win::BOOL CreateRectRgnIndirect(const win::RECT* rect);
  void SetRectRgn(int left, int top, int right, int bottom);
  void SetRectRgn(const win::RECT* rect);
  int GetRgnBox(win::RECT* rect) const;
  operator gdi::HRGN() const { return static_cast<gdi::HRGN>(m_hObject); }  // NOLINT
  static CRgn* FromHandle(gdi::HRGN region);
};

}  // namespace mfc
