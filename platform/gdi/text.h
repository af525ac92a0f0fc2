// Text on device contexts with GDI's rules, in the DC's font (font_table.h
// says which installed family draws it), text colour, background colour and
// mode, and text alignment. Each call has a GBK form (the bytes of code page
// 936, a lead byte and its trail byte making one character, counts in bytes)
// and a UTF-16 form (the W names, counts in units; a surrogate pair is one
// character). The two draw the same for the same characters.
//
// The font is read as GDI reads a LOGFONT: a negative height is the em
// height in pixels, a positive one the cell height (ascent + descent), 0 a
// cell of 16 pixels; a width other than 0 scales the glyphs horizontally so
// that the average character width is that width. The ascent and descent
// come from the face's OS/2 win ascent and descent, scaled to the em.
// Glyphs are hinted and drawn without antialiasing unless lfQuality asks for
// it (ANTIALIASED_QUALITY and the two ClearType qualities, drawn as grey
// levels); a face's embedded bitmap strike of the em size is used when it
// has one (not for synthetic italics or a set width). A weight of 600 or more
// on a face lighter than that is made bold by drawing each glyph twice, one
// pixel apart, which widens every advance by one pixel; italic is a slant of
// the outlines (tan 12 degrees) about the baseline. Underline and strike-out
// are lines across the text's advance, where the face's post and OS/2 tables
// put them. Escapement and orientation are not supported: text is always
// horizontal. tmOverhang is 0.
//
// A drawing call clips to the DC's clip area, draws nothing on a DC without
// pixels, and is not affected by the raster mode (SetROP2). The DC's
// alignment picks the reference point: TA_LEFT, TA_CENTER or TA_RIGHT of the
// text's advance, and TA_TOP, TA_BASELINE or TA_BOTTOM of its cell; with
// TA_UPDATECP the text starts at the current position (x and y are ignored)
// and the position moves past it (to its left end for TA_RIGHT, unchanged
// for TA_CENTER). In OPAQUE mode the text's cell (its advance by the font's
// height) is first filled with the background colour.
//
// Calls fail with FALSE and ERROR_INVALID_HANDLE for a stale DC, and with
// ERROR_INVALID_PARAMETER for a negative count or a null pointer that the
// call needs. A DC is used by one thread at a time; fonts and their glyph
// caches may be shared by DCs of several threads.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

struct TEXTMETRIC {
  LONG tmHeight;  // tmAscent + tmDescent
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;  // tmHeight minus the em height
  LONG tmExternalLeading;  // the face's line gap beyond its win ascent and descent
  LONG tmAveCharWidth;     // the OS/2 average width, scaled
  LONG tmMaxCharWidth;     // the width of the face's bounding box, scaled
  LONG tmWeight;           // the LOGFONT's weight (FW_NORMAL for FW_DONTCARE)
  LONG tmOverhang;
  LONG tmDigitizedAspectX;  // 96
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;  // GBK form: 0x20, 0xFF, '?' and ' '
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;  // TMPF_* bits and the LOGFONT's family
  BYTE tmCharSet;         // ANSI_CHARSET when asked for, else GB2312_CHARSET
};
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  char16_t tmFirstChar;  // U+0020, U+FFFF, U+003F and U+0020
  char16_t tmLastChar;
  char16_t tmDefaultChar;
  char16_t tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means a variable pitch, as in GDI.
constexpr BYTE TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04;

QOR_PLATFORM_API BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
QOR_PLATFORM_API BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// The advance of each character code from first to last into widths[0 ..
// last - first]. GBK codes up to 0xFF are single bytes, larger ones a lead
// byte (high) and a trail byte (low); UTF-16 codes are units. FALSE when
// last < first.
QOR_PLATFORM_API BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths);
QOR_PLATFORM_API BOOL GetCharWidthW(HDC dc, UINT first, UINT last, int* widths);

// The sum of the characters' advances by the font's height (tmHeight, also
// for an empty text).
QOR_PLATFORM_API BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);
QOR_PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size);

QOR_PLATFORM_API BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
QOR_PLATFORM_API BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count);

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004;
// TextOut with a rectangle: ETO_OPAQUE fills it with the background colour
// first (whatever the background mode), ETO_CLIPPED clips the text to it.
// `dx` (may be null) gives each character's advance: one entry a byte in the
// GBK form (a double-byte character advances by the sum of its two entries)
// and one a unit in the UTF-16 form (a surrogate pair by the sum of its two).
// With no text, only the rectangle is filled.
QOR_PLATFORM_API BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                                 UINT count, const int* dx);
QOR_PLATFORM_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect,
                                  const char16_t* text, UINT count, const int* dx);

// TextOut that expands tab characters to tab stops, measured from
// tab_origin: with no positions (tab_count 0 or tabs null) a stop every 8
// average character widths, with one position a stop every tabs[0] pixels,
// with several the positions themselves (a negative one counts by its size),
// and after the last of them a stop every 8 average character widths. The
// whole line is aligned as TextOut aligns text. Returns the line's width in
// the low word and the font's height in the high word; 0 on failure.
QOR_PLATFORM_API LONG TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tab_count,
                                    const int* tabs, int tab_origin);
QOR_PLATFORM_API LONG TabbedTextOutW(HDC dc, int x, int y, const char16_t* text, int count, int tab_count,
                                     const int* tabs, int tab_origin);

// Greyed text: the text (or what `output` draws) is drawn black on white into
// a monochrome bitmap of width x height (0 for either: the text's extent),
// and the pixels it covered are painted at (x, y) with the brush (null: the
// COLOR_GRAYTEXT brush), whatever the DC's colours and modes. Without an
// output function `data` points to the text itself (GBK or UTF-16, count 0
// for a zero-terminated one). An output function that returns FALSE makes
// the call fail without drawing.
using GRAYSTRINGPROC = BOOL (*)(HDC dc, LPARAM data, int count);
QOR_PLATFORM_API BOOL GrayString(HDC dc, HBRUSH brush, GRAYSTRINGPROC output, LPARAM data, int count,
                                 int x, int y, int width, int height);
QOR_PLATFORM_API BOOL GrayStringW(HDC dc, HBRUSH brush, GRAYSTRINGPROC output, LPARAM data, int count,
                                  int x, int y, int width, int height);

}  // namespace gdi
