// Lines, shapes and pixels, drawn with GDI's rules on a DC's surface.
//
// Coordinates name pixels. Lines leave out their end point: LineTo draws from
// the current position up to (x, y) and moves the position there; Polyline
// leaves out the last point and keeps the position. Filled shapes keep right
// and bottom exclusive: Rectangle (0, 0, 4, 3) covers columns 0..3 and rows
// 0..2, outlined by the pen and filled inside by the brush; with the null pen
// the fill covers one column and one row less (columns 0..2, rows 0..1), and
// so do Ellipse, RoundRect and Pie. Pens and the brushes of filled shapes
// combine with the surface through the DC's raster mode (SetROP2); FillRect,
// FrameRect, InvertRect and SetPixel do not. Pens of width 1 may be dashed
// (dash 18 on 6 off, dot 3 on 3 off, dash-dot 9-6-3-6, dash-dot-dot
// 9-3-3-3-3-3, restarting with each call); the gaps take the background
// colour in OPAQUE mode. Wide pens are centred on the path with round ends
// and joins; PS_INSIDEFRAME keeps a shape's outline inside its rectangle.
// Everything is clipped to the DC's clip area. FALSE for a stale DC.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

QOR_PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
QOR_PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);
// Fills with the brush by the DC's polygon fill mode (ALTERNATE or WINDING),
// then outlines the closed path with the pen. A pixel is inside when its
// centre is, with the left and top boundaries in and the right and bottom
// ones out.
QOR_PLATFORM_API BOOL Polygon(HDC dc, const POINT* points, int count);
QOR_PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
QOR_PLATFORM_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Corners are quarters of an ellipse of corner_width x corner_height.
QOR_PLATFORM_API BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int corner_width,
                                int corner_height);
// The part of the ellipse swept counter-clockwise (as seen on the screen)
// from the ray through (x1, y1) to the ray through (x2, y2), both from the
// centre; two rays in one direction give the whole ellipse.
QOR_PLATFORM_API BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2,
                          int y2);

// Paint with a brush, whatever the DC's raster mode. `brush` may be a system
// colour index + 1 (COLOR_WINDOW + 1).
QOR_PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A frame one pixel wide along the rectangle's inside edges.
QOR_PLATFORM_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
QOR_PLATFORM_API BOOL InvertRect(HDC dc, const RECT* rect);

// SetPixel returns the colour the pixel took (the nearest the surface
// shows), GetPixel the pixel's colour; CLR_INVALID outside the clip area.
QOR_PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
QOR_PLATFORM_API BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
QOR_PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);

}  // namespace gdi
