/*
 * Measures and draws text in the font selected into a DC. The GBK and UTF-16 forms of a call share
 * one template or helper, which looks up the DC first and checks the arguments second, so a stale
 * DC is the error reported when both are bad. Extents come from Shape; drawing goes to
 * ExtTextOutCore and, when the DC has a log, is recorded as well.
 */
#include "platform/gdi/text.h"

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/text_run_internal.h"
#include "platform/text/dbcs.h"
#include "platform/text/gbk_table_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using namespace detail;

namespace {

// The shared_ptr keeps the DC object alive for the rest of the call. The error is set here, so
// callers just return FALSE on null.
std::shared_ptr<DcObject> Dc(HDC handle) {
  auto dc = FindDc(handle);
  if (!dc) win::SetLastError(win::ERROR_INVALID_HANDLE);
  return dc;
}

BOOL Invalid() {
  win::SetLastError(win::ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Fills the fields that both metrics structures have with the same type; the four character fields
// differ in type and are left to the callers.
template <typename Metrics>
void FillMetrics(const FontMetrics& m, Metrics* out) {
  out->tmHeight = m.height;
  out->tmAscent = m.ascent;
  out->tmDescent = m.descent;
  out->tmInternalLeading = m.internal_leading;
  out->tmExternalLeading = m.external_leading;
  out->tmAveCharWidth = m.ave_char_width;
  out->tmMaxCharWidth = m.max_char_width;
  out->tmWeight = m.weight;
  out->tmOverhang = 0;
  out->tmDigitizedAspectX = 96;
  out->tmDigitizedAspectY = 96;
  out->tmItalic = m.italic ? 1 : 0;
  out->tmUnderlined = m.underline ? 1 : 0;
  out->tmStruckOut = m.strike_out ? 1 : 0;
  out->tmPitchAndFamily = m.pitch_and_family;
  out->tmCharSet = m.char_set;
}

template <typename Metrics>
BOOL Metrics_(HDC handle, Metrics* out) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  if (!out) return Invalid();
  FillMetrics(dc->font->Realized()->metrics(), out);
  return TRUE;
}

// The character of a GetCharWidth code.
char32_t GbkCode(UINT code) {
  if (code < 0x80) return code;
  if (code == 0x80) return U'\u20AC';
  unsigned lead = (code >> 8) & 0xFF, trail = code & 0xFF;
  // Masking has dropped the bits above 0xFFFF, so the first test is needed: 0x1C4E3 would
  // otherwise pass as the pair C4 E3. Codes 0x81 to 0xFF have lead 0 and end up as '?'.
  if (code > 0xFFFF || !win::IsDBCSLeadByte(static_cast<unsigned char>(lead)) ||
      !qor_platform::IsGbkTrailByte(static_cast<unsigned char>(trail))) {
    return U'?';
  }
  char16_t c =
      qor_platform::gbk::DecodePair(qor_platform::gbk::DecodeTable(), static_cast<unsigned char>(lead),
                                    static_cast<unsigned char>(trail));
  return c ? c : U'?';
}

BOOL CharWidths(HDC handle, UINT first, UINT last, int* widths, bool gbk) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  // last < first is tested before the unsigned subtraction could wrap. At most 65536 widths are
  // written, and the caller's array must hold last - first + 1 of them.
  if (!widths || last < first || last - first > 0xFFFF) return Invalid();
  FontInstance& font = *dc->font->Realized();
  // The loop leaves by break once last is done: with last at 0xFFFFFFFF, a condition code <= last
  // would never be false.
  for (UINT code = first;; ++code) {
    widths[code - first] = font.Lookup(gbk ? GbkCode(code) : static_cast<char32_t>(code))->advance;
    if (code == last) break;
  }
  return TRUE;
}

// The overloads let the templates below decode either form by its character type. The count is in
// bytes here and in units in the next one: "浦A" is 3 bytes or 2 units.
CodeText Codes(const char* text, size_t count) { return FromGbk(text, count); }
CodeText Codes(const char16_t* text, size_t count) { return FromUtf16(text, count); }

template <typename Char>
BOOL Extent(HDC handle, const Char* text, int count, SIZE* size) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  if (!size || count < 0 || (count > 0 && !text)) return Invalid();
  CodeText codes = Codes(text, static_cast<size_t>(count));
  FontInstance& font = *dc->font->Realized();
  size->cx = Shape(font, codes.codes, nullptr).width;
  size->cy = font.metrics().height;
  return TRUE;
}

// count is 64 bits wide so that TextOut's int and ExtTextOut's UINT both arrive unchanged: -1
// stays negative and 0xFFFFFFFF exceeds INT32_MAX, so both are refused.
template <typename Char>
BOOL Output(bool extended, HDC handle, int x, int y, UINT options, const RECT* rect, const Char* text,
            int64_t count, const int* dx) {
  auto dc = Dc(handle);
  if (!dc) return FALSE;
  if (count < 0 || count > INT32_MAX || (count > 0 && !text)) return Invalid();
  const char* name = extended ? "ExtTextOut" : "TextOut";
  CodeText codes = Codes(text, static_cast<size_t>(count));
  std::vector<int> advances;
  // One entry a byte or unit becomes one a character: "浦A" in GBK with dx {7, 7, 6} gives {14, 6}.
  // The log shows these sums too.
  if (dx) advances = SumAdvances(codes, dx);
  if (!dc->log) {
    ExtTextOutCore(*dc, x, y, options, rect, codes.codes, dx ? advances.data() : nullptr);
    return TRUE;
  }
  // Read before drawing, because with TA_UPDATECP the drawing moves the DC's current position.
  std::string state = TextState(*dc);  // as the call finds it
  Placement placed{};
  ExtTextOutCore(*dc, x, y, options, rect, codes.codes, dx ? advances.data() : nullptr, &placed);
  std::string call =
      std::string(name) + " " + PointText(x, y) + " at=" + PointText(placed.left, placed.top);
  if (extended) {
    // Both flags give "OPAQUE|CLIPPED" and neither gives "0"; other bits are not shown.
    std::string opts = (options & ETO_OPAQUE) ? "OPAQUE" : "";
    if (options & ETO_CLIPPED) opts += opts.empty() ? "CLIPPED" : "|CLIPPED";
    call += " opts=" + (opts.empty() ? std::string("0") : opts);
    if (rect) call += " rect=" + RectText(*rect);
    if (dx) {
      call += " dx=[";
      for (size_t i = 0; i < advances.size(); ++i) call += (i ? "," : "") + std::to_string(advances[i]);
      call += "]";
    }
  }
  Log(*dc, call, Quoted(codes.codes), state);
  return TRUE;
}

}  // namespace

// Success of Metrics_ also means that metrics is not null, so the character fields can be written.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  if (!Metrics_(dc, metrics)) return FALSE;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  if (!Metrics_(dc, metrics)) return FALSE;
  metrics->tmFirstChar = u' ';
  metrics->tmLastChar = u'\uFFFF';
  metrics->tmDefaultChar = u'?';
  metrics->tmBreakChar = u' ';
  return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths) {
  return CharWidths(dc, first, last, widths, true);
}
BOOL GetCharWidthW(HDC dc, UINT first, UINT last, int* widths) {
  return CharWidths(dc, first, last, widths, false);
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size) {
  return Extent(dc, text, count, size);
}
BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size) {
  return Extent(dc, text, count, size);
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  return Output(false, dc, x, y, 0, nullptr, text, count, nullptr);
}
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count) {
  return Output(false, dc, x, y, 0, nullptr, text, count, nullptr);
}

// text may be null when count is 0, which leaves just the rectangle to fill.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int* dx) {
  return Output(true, dc, x, y, options, rect, text, count, dx);
}
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const int* dx) {
  return Output(true, dc, x, y, options, rect, text, count, dx);
}

}  // namespace gdi
