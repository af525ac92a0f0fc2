// Drawing objects: pens, brushes, fonts, regions and the stock objects;
// selecting them into a device context, asking for their records and
// deleting them. Bitmaps are made in bitmaps.h, device contexts in dc.h.
//
// Every creation returns a new handle the caller owns until DeleteObject, or
// null with the last error set (ERROR_INVALID_PARAMETER for a bad argument,
// ERROR_NOT_ENOUGH_MEMORY when the handle table is full). A stale handle
// fails with ERROR_INVALID_HANDLE wherever it is passed. Fonts are records
// only: they can be selected and asked for, text is drawn by a later layer.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

// The stock object of that number; stock objects are never deleted
// (DeleteObject of one succeeds and does nothing).
QOR_PLATFORM_API HGDIOBJ GetStockObject(int index);

// Selects a pen, brush, font or bitmap into the DC and returns the one it
// replaces; a region becomes the clip region (a copy) and the result is its
// kind (SIMPLEREGION, NULLREGION) cast to a handle. A bitmap goes only into a
// memory DC and into one DC at a time (the stock bitmap into any number).
// Null on failure.
QOR_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for a stale handle and for an object selected into a DC.
QOR_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
// Copies the object's record (BITMAP, LOGPEN, LOGBRUSH, LOGFONT) into `out`,
// at most `size` bytes; with a null `out`, the size of the record. Returns
// the bytes copied, 0 on failure.
QOR_PLATFORM_API int GetObject(HGDIOBJ object, int size, void* out);
// OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_DC or OBJ_MEMDC; 0
// for a stale handle.
QOR_PLATFORM_API DWORD GetObjectType(HGDIOBJ object);
// The object of that type (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP) now
// selected into the DC.
QOR_PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Pens. A width of 0 counts as 1. Dash styles draw dashed at width 1 only;
// wider they draw solid. Unknown styles fail.
QOR_PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
QOR_PLATFORM_API HPEN CreatePenIndirect(const LOGPEN* pen);

// Brushes. A pattern brush copies the bitmap (which the caller may delete
// afterwards); a monochrome pattern draws its 0 bits in the DC's text colour
// and its 1 bits in its background colour. Hatch brushes are 8 x 8 patterns
// whose gaps take the background colour in OPAQUE mode and are left alone in
// TRANSPARENT mode. Patterns are laid from the DC's brush origin.
QOR_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
QOR_PLATFORM_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
QOR_PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
QOR_PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Fonts: the record as given (a face name is cut to 31 bytes).
QOR_PLATFORM_API HFONT CreateFontIndirect(const LOGFONT* font);
QOR_PLATFORM_API HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                                  DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                                  DWORD pitch_and_family, const char* face_name);

// Rectangular regions; right and bottom are exclusive, and a rectangle with
// no area is the empty region.
QOR_PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
QOR_PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* rect);
QOR_PLATFORM_API BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// SIMPLEREGION or NULLREGION, ERROR (0) for a stale handle.
QOR_PLATFORM_API int GetRgnBox(HRGN region, RECT* rect);

}  // namespace gdi
