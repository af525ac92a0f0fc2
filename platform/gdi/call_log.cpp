/*
 * Stores recorded lines behind a mutex, attaches such a store to a device context, and builds the
 * pieces of text those lines consist of. LogShape, LogLine and LogFill gather the pieces for pen,
 * brush, raster mode, colours and clip and pass them to the Log template, which joins them into
 * one line for the context's log. The pieces are read from the context at that moment, so a
 * drawing call has to log while the state it used is still in place. The mutex guards the lines,
 * not the context.
 */
#include "platform/gdi/call_log.h"

#include <cstdio>
#include <cstring>

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/raster_internal.h"
#include "platform/gdi/window_surface.h"
#include "platform/text/code_page.h"
#include "platform/win/last_error.h"

namespace qor_platform {

void CallLog::Add(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(line));
}

// Returns a copy taken under the lock, so the caller can walk it while other threads go on adding.
std::vector<std::string> CallLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::string CallLog::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

void CallLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

// The context takes a share of the log, which therefore lives as long as either the caller or a
// context holds it.
bool SetDcCallLog(gdi::HDC dc, std::shared_ptr<CallLog> log) {
  auto d = gdi::detail::FindDc(dc);
  if (!d) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
  }
  d->log = std::move(log);
  return true;
}

}  // namespace qor_platform

namespace gdi {
namespace detail {

// A COLORREF keeps red in its low byte, so the channels are taken apart first: 0x000000FF gives
// #FF0000. Seven characters and the terminator fill the buffer exactly.
std::string Hex(COLORREF c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom) + ")";
}

std::string PointText(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

std::string PointsText(const POINT* points, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "-" : "") + PointText(points[i].x, points[i].y);
  return text;
}

std::string Quoted(std::u32string_view text) {
  std::u16string units;
  for (char32_t c : text) {
    // Code points above U+FFFF need two UTF-16 units: U+1F600 leaves 0xF600 after the subtraction,
    // whose upper bits give 0xD83D and low ten bits 0xDE00.
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return "\"" + qor_platform::Utf16ToUtf8(units) + "\"";
}

namespace {

const char* PenStyleName(int style) {
  switch (style) {
    case PS_SOLID: return "SOLID";
    case PS_DASH: return "DASH";
    case PS_DOT: return "DOT";
    case PS_DASHDOT: return "DASHDOT";
    case PS_DASHDOTDOT: return "DASHDOTDOT";
    case PS_NULL: return "NULL";
    case PS_INSIDEFRAME: return "INSIDEFRAME";
    default: return "?";
  }
}

const char* Rop2Name(int mode) {
  static const char* const kNames[] = {"BLACK",      "NOTMERGEPEN", "MASKNOTPEN", "NOTCOPYPEN",
                                       "MASKPENNOT", "NOT",         "XORPEN",     "NOTMASKPEN",
                                       "MASKPEN",    "NOTXORPEN",   "NOP",        "MERGENOTPEN",
                                       "COPYPEN",    "MERGEPENNOT", "MERGEPEN",   "WHITE"};
  // The modes run from 1 (R2_BLACK) to 16 (R2_WHITE) and the table follows their numeric order:
  // R2_COPYPEN, 13, finds entry 12.
  return mode >= R2_BLACK && mode <= R2_WHITE ? kNames[mode - 1] : "?";
}

std::string AlignText(UINT align) {
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24) that of TA_BOTTOM (8), so
  // the wider value is compared whole and first; otherwise centred text would read as RIGHT.
  std::string text = (align & TA_CENTER) == TA_CENTER ? "CENTER" : (align & TA_RIGHT) ? "RIGHT" : "LEFT";
  text += (align & TA_BASELINE) == TA_BASELINE ? "|BASELINE" : (align & TA_BOTTOM) ? "|BOTTOM" : "|TOP";
  if (align & TA_UPDATECP) text += "|UPDATECP";
  return text;
}

}  // namespace

std::string PenState(const DcObject& dc) {
  // A missing pen and a PS_NULL pen read alike, without width or colour.
  if (!dc.pen || dc.pen->style == PS_NULL) return "pen=NULL";
  return std::string("pen=") + PenStyleName(dc.pen->style) + " " + std::to_string(dc.pen->width) + " " +
         Hex(dc.pen->color);
}

std::string BrushState(const BrushObject* b) {
  if (!b || b->style == BS_NULL) return "brush=NULL";
  switch (b->style) {
    case BS_SOLID: return "brush=SOLID " + Hex(b->color);
    case BS_HATCHED: return "brush=HATCHED " + std::to_string(b->hatch) + " " + Hex(b->color);
    case BS_PATTERN:
      return "brush=PATTERN " + std::to_string(b->pattern ? b->pattern->width : 0) + "x" +
             std::to_string(b->pattern ? b->pattern->height : 0);
    default: return "brush=?";
  }
}

std::string Rop2State(const DcObject& dc) { return std::string("rop2=") + Rop2Name(dc.rop2); }

std::string RopState(DWORD rop) {
  struct Named {
    DWORD rop;
    const char* name;
  };
  static const Named kNames[] = {
      {SRCCOPY, "SRCCOPY"},         {SRCPAINT, "SRCPAINT"},   {SRCAND, "SRCAND"},
      {SRCINVERT, "SRCINVERT"},     {SRCERASE, "SRCERASE"},   {NOTSRCCOPY, "NOTSRCCOPY"},
      {NOTSRCERASE, "NOTSRCERASE"}, {MERGECOPY, "MERGECOPY"}, {MERGEPAINT, "MERGEPAINT"},
      {PATCOPY, "PATCOPY"},         {PATPAINT, "PATPAINT"},   {PATINVERT, "PATINVERT"},
      {DSTINVERT, "DSTINVERT"},     {BLACKNESS, "BLACKNESS"}, {WHITENESS, "WHITENESS"}};
  // Only an exact match gets a name; any other code is written as eight hex digits.
  for (const Named& n : kNames) {
    if (n.rop == rop) return std::string("rop=") + n.name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "rop=0x%08X", static_cast<unsigned>(rop));
  return text;
}

std::string ColorState(const DcObject& dc) {
  std::string text = "color=" + Hex(dc.text_color);
  text += dc.bk_mode == TRANSPARENT ? " bk=TRANSPARENT " : " bk=OPAQUE ";
  return text + Hex(dc.bk_color);
}

std::string ClipState(DcObject& dc) { return "clip=" + RectText(TargetOf(dc).clip); }

std::string TextState(DcObject& dc) {
  std::string font = "font=";
  if (dc.font) {
    const LOGFONT& lf = dc.font->font;
    // The face name is a fixed array that may be filled to its last byte, so LF_FACESIZE bounds
    // the length rather than a terminator alone.
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    font += "\"" + qor_platform::GbkToUtf8(face) + "\" " + std::to_string(lf.lfHeight) + " w" +
            std::to_string(lf.lfWeight);
    if (lf.lfItalic) font += " italic";
    if (lf.lfUnderline) font += " underline";
    if (lf.lfStrikeOut) font += " strikeout";
  }
  return font + " " + ColorState(dc) + " align=" + AlignText(dc.text_align) + " " + ClipState(dc);
}

void LogShape(DcObject& dc, const std::string& call) {
  // These texts are all built before Log gets to test dc.log, which is why the caller makes that
  // test first.
  Log(dc, call, PenState(dc), BrushState(dc.brush.get()), Rop2State(dc), ColorState(dc), ClipState(dc));
}

void LogLine(DcObject& dc, const std::string& call) {
  Log(dc, call, PenState(dc), Rop2State(dc), ColorState(dc), ClipState(dc));
}

// The brush is a parameter because a fill may use one that is not selected into the context.
void LogFill(DcObject& dc, const std::string& call, const BrushObject* brush) {
  Log(dc, call, BrushState(brush), ColorState(dc), ClipState(dc));
}

}  // namespace detail
}  // namespace gdi
