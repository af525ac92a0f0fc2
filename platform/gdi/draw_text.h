// Formatted text in a rectangle with GDI's DrawText rules, in the DC's font,
// colours and background mode (text.h); the DC's text alignment plays no
// part. A GBK form and a UTF-16 form, as for every text call.
//
// - Lines: without DT_SINGLELINE a carriage return, a line feed or the two
//   together end a line; with it the text is one line and they are drawn as
//   the font draws them. Each line is tmHeight high (plus tmExternalLeading
//   with DT_EXTERNALLEADING).
// - DT_WORDBREAK (not with DT_SINGLELINE) breaks a line where the next word
//   would pass the rectangle's right edge: after a run of blanks, which is
//   dropped at the break, or between two characters when either is a wide
//   (CJK) one, unless DT_NOFULLWIDTHCHARBREAK. A word wider than the whole
//   line is broken between its characters (each line keeps at least one),
//   except with DT_END_ELLIPSIS, which keeps it whole.
// - DT_END_ELLIPSIS: a line wider than the rectangle that ends its paragraph
//   (the text's end or a line break) is cut to the characters that fit with
//   "..." after them; a soft-wrapped line is only clipped.
// - DT_LEFT, DT_CENTER, DT_RIGHT place each line; DT_TOP, DT_VCENTER and
//   DT_BOTTOM place a single line (with DT_SINGLELINE only; without it text
//   starts at the top). Centring divides by 2 truncating toward zero.
// - "&" underlines the next character and is not drawn, "&&" draws one "&",
//   unless DT_NOPREFIX; DT_HIDEPREFIX leaves the underline out,
//   DT_PREFIXONLY draws only the underlines.
// - DT_EXPANDTABS expands tabs to stops every 8 average character widths
//   (DT_TABSTOP: every (format >> 8) & 0xFF of them, those bits then being no
//   flags; DRAWTEXTPARAMS::iTabLength overrides both).
// - The text is clipped to the rectangle unless DT_NOCLIP.
// - DT_CALCRECT draws nothing and sets the rectangle's right edge to its
//   left edge plus the widest line (with the margins) and its bottom to its
//   top plus the text's height; an empty text keeps no width and the height
//   of one line only with DT_SINGLELINE.
// DT_PATH_ELLIPSIS, DT_WORD_ELLIPSIS, DT_MODIFYSTRING, DT_EDITCONTROL,
// DT_RTLREADING and DT_INTERNAL are not supported and are ignored.
//
// Returns the height of the text, or for a single line with DT_VCENTER or
// DT_BOTTOM the distance from the rectangle's top to the bottom of the line;
// 0 on failure (a stale DC, a null rectangle, a count below -1). A count of
// -1 means a zero-terminated text.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
               DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
               DT_TABSTOP = 0x80, DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400,
               DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000,
               DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000,
               DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000,
               DT_HIDEPREFIX = 0x100000, DT_PREFIXONLY = 0x200000;

struct DRAWTEXTPARAMS {
  UINT cbSize;         // sizeof(DRAWTEXTPARAMS)
  int iTabLength;      // in average character widths; 0 for the default
  int iLeftMargin;     // pixels left free at each line's left
  int iRightMargin;    // and right
  UINT uiLengthDrawn;  // out: the bytes or units of the text that were handled
};

QOR_PLATFORM_API int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);
QOR_PLATFORM_API int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format);
// `params` may be null.
QOR_PLATFORM_API int DrawTextEx(HDC dc, const char* text, int count, RECT* rect, UINT format,
                                DRAWTEXTPARAMS* params);
QOR_PLATFORM_API int DrawTextExW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format,
                                 DRAWTEXTPARAMS* params);

}  // namespace gdi
