// Image lists: strips of equal images, drawn one at a time.
//
// Images keep every colour at 32 bits whatever ILC_COLOR* flag the list was
// made with. A list made without ILC_MASK draws its images exactly as they
// were added, even from ImageList_AddMasked; with ILC_MASK the mask colour
// (or the mask bitmap's 1 bits) marks pixels that ILD_NORMAL and
// ILD_TRANSPARENT leave alone. The caller's bitmaps are copied, never
// changed. Handles are owned by the caller until ImageList_Destroy; the
// functions are for one thread at a time per list.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

constexpr UINT ILC_MASK = 0x0001, ILC_COLOR = 0x0000, ILC_COLORDDB = 0x00FE, ILC_COLOR4 = 0x0004,
               ILC_COLOR8 = 0x0008, ILC_COLOR16 = 0x0010, ILC_COLOR24 = 0x0018, ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000, ILD_TRANSPARENT = 0x0001, ILD_MASK = 0x0010, ILD_IMAGE = 0x0020;

// Null for a width or height below 1 (or too large).
QOR_PLATFORM_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
QOR_PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the bitmap's images, left to right (its width / cx of them; a part
// narrower than cx is left out), with the mask bitmap's 1 bits (may be null)
// as the transparent pixels of a masked list. Returns the index of the first
// image added, -1 on failure.
QOR_PLATFORM_API int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same, the pixels of colour `mask` being the transparent ones.
QOR_PLATFORM_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
QOR_PLATFORM_API int ImageList_GetImageCount(HIMAGELIST list);
QOR_PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Draws image `index` at (x, y): ILD_NORMAL or ILD_TRANSPARENT draw the
// image over what is there, ILD_MASK the mask (black where the image shows,
// white where it is transparent). Clipped as any drawing.
QOR_PLATFORM_API BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

}  // namespace gdi
