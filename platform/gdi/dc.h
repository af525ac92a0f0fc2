// Device contexts: memory DCs over bitmaps, their drawing state (colours,
// background mode, text alignment, raster mode, current position, brush
// origin, stretching and polygon modes), rectangular clipping and what a DC
// tells of its device. Window DCs come from GetDC and BeginPaint
// (window_surface.h).
//
// A DC starts with GDI's defaults: the black pen, the white brush, the system
// font, black text on a white OPAQUE background, TA_LEFT | TA_TOP, R2_COPYPEN,
// position and brush origin (0, 0), BLACKONWHITE, ALTERNATE and no clip
// region; a new memory DC holds a 1 x 1 monochrome bitmap. A DC is used by
// one thread at a time. Setters return the previous value, and 0 (or
// CLR_INVALID, GDI_ERROR for the alignment) with ERROR_INVALID_HANDLE for a
// stale DC.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

// A memory DC; `dc` may be null (the screen) or any DC.
QOR_PLATFORM_API HDC CreateCompatibleDC(HDC dc);
// Deletes a memory DC (a window DC is released, as ReleaseDC would); what
// was selected into it stays for its owners to delete.
QOR_PLATFORM_API BOOL DeleteDC(HDC dc);

QOR_PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
QOR_PLATFORM_API COLORREF GetTextColor(HDC dc);
QOR_PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
QOR_PLATFORM_API COLORREF GetBkColor(HDC dc);
// TRANSPARENT or OPAQUE; any other mode fails.
QOR_PLATFORM_API int SetBkMode(HDC dc, int mode);
QOR_PLATFORM_API int GetBkMode(HDC dc);
QOR_PLATFORM_API UINT SetTextAlign(HDC dc, UINT align);
QOR_PLATFORM_API UINT GetTextAlign(HDC dc);
// R2_BLACK .. R2_WHITE: how pens and the brushes of filled shapes combine
// with what is there. FillRect, PatBlt and SetPixel are not affected.
QOR_PLATFORM_API int SetROP2(HDC dc, int mode);
QOR_PLATFORM_API int GetROP2(HDC dc);
QOR_PLATFORM_API BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
QOR_PLATFORM_API BOOL GetBrushOrgEx(HDC dc, POINT* org);
QOR_PLATFORM_API int SetStretchBltMode(HDC dc, int mode);
QOR_PLATFORM_API int GetStretchBltMode(HDC dc);
QOR_PLATFORM_API int SetPolyFillMode(HDC dc, int mode);
QOR_PLATFORM_API int GetPolyFillMode(HDC dc);
QOR_PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
QOR_PLATFORM_API BOOL GetCurrentPositionEx(HDC dc, POINT* position);

// Clipping to one rectangle. SelectClipRgn copies the region (null removes
// the clip region) and returns the kind of the clip area that results
// (SIMPLEREGION, NULLREGION), ERROR on failure. A window DC is always clipped
// to its client area and, from BeginPaint, to the area to paint.
QOR_PLATFORM_API int SelectClipRgn(HDC dc, HRGN region);
QOR_PLATFORM_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The bounds of what can be drawn on.
QOR_PLATFORM_API int GetClipBox(HDC dc, RECT* rect);
QOR_PLATFORM_API BOOL PtVisible(HDC dc, int x, int y);
QOR_PLATFORM_API BOOL RectVisible(HDC dc, const RECT* rect);

// TECHNOLOGY (DT_RASDISPLAY), BITSPIXEL (32, or 1 on a monochrome bitmap),
// PLANES 1, NUMCOLORS (-1, or 2 on monochrome), RASTERCAPS (RC_BITBLT,
// RC_STRETCHBLT and the DIB capabilities), LOGPIXELSX/Y 96, HORZRES/VERTRES
// (the screen, 1920 x 1080), HORZSIZE/VERTSIZE in millimetres, SIZEPALETTE 0;
// 0 for any other index.
QOR_PLATFORM_API int GetDeviceCaps(HDC dc, int index);
// The colour the DC shows for `color`: itself at 32 bits, black or white on a
// monochrome bitmap. CLR_INVALID for a stale DC.
QOR_PLATFORM_API COLORREF GetNearestColor(HDC dc, COLORREF color);
// The DC's window; null for a memory DC.
QOR_PLATFORM_API win::HWND WindowFromDC(HDC dc);

// Device escapes: none is supported. QUERYESCSUPPORT answers 0 for every
// escape and every other escape gives 0; a stale DC gives -1.
constexpr int QUERYESCSUPPORT = 8;
QOR_PLATFORM_API int Escape(HDC dc, int escape, int count, const char* in, void* out);

}  // namespace gdi
