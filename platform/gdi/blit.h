// Block transfers: patterns, copies, stretching (nearest, or merging as the
// stretch mode says) and colour-keyed copies, with every ternary raster
// operation through its truth table.
//
// Between a monochrome and a colour surface GDI's conversion holds: a
// monochrome source's 0 bits take the destination DC's text colour and its 1
// bits the destination's background colour; a colour source becomes 1 where
// a pixel equals the source DC's background colour and 0 elsewhere. The
// destination is clipped to its DC's clip area and the source to its bitmap:
// pixels whose source lies outside are left alone. Source and destination may
// be one surface, overlapping. FALSE for a stale DC, and for a raster
// operation that reads a source when none is given.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

// A raster operation of pattern (the DC's brush) and destination; negative
// sizes extend to the left and up.
QOR_PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
QOR_PLATFORM_API BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                             DWORD rop);
// Each destination pixel takes the source pixel under it (the first of the
// source pixels a shrunk destination pixel covers); sizes of opposite signs
// mirror. Shrinking in the destination DC's BLACKONWHITE mode (the default)
// takes the AND of the source pixels a destination pixel covers, in
// WHITEONBLACK their OR (a monochrome source's bits before they take their
// colours), so thin black or white lines survive; COLORONCOLOR drops the
// pixels between samples, and HALFTONE samples as COLORONCOLOR does (no
// averaging).
QOR_PLATFORM_API BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x,
                                 int src_y, int src_width, int src_height, DWORD rop);
// A stretched copy that leaves out the source pixels of exactly the colour
// `transparent` (a monochrome source's 0 bits count as black, its 1 bits as
// white). Sizes must be positive.
QOR_PLATFORM_API BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x,
                                     int src_y, int src_width, int src_height, UINT transparent);

}  // namespace gdi
