// The lines a recording DC writes (call_log.h). Not part of the interface.
// The state texts are only worth making when dc.log is set: callers test it
// first.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/gdi/objects_internal.h"

namespace gdi {
namespace detail {

std::string Hex(COLORREF color);  // #RRGGBB
std::string RectText(const RECT& r);
std::string PointText(int x, int y);
std::string PointsText(const POINT* points, int count);
// A quoted UTF-8 text.
std::string Quoted(std::u32string_view text);

std::string PenState(const DcObject& dc);
std::string BrushState(const BrushObject* brush);
std::string Rop2State(const DcObject& dc);
std::string RopState(DWORD rop);
// Text and background colours, and the background mode.
std::string ColorState(const DcObject& dc);
std::string ClipState(DcObject& dc);
// The font, colours, mode, alignment and clip of a text call.
std::string TextState(DcObject& dc);

// A shape's line: the call, then pen, brush, raster mode, colours and clip.
void LogShape(DcObject& dc, const std::string& call);
// A line's: pen, raster mode, colours and clip.
void LogLine(DcObject& dc, const std::string& call);
// A fill's: the brush, colours and clip.
void LogFill(DcObject& dc, const std::string& call, const BrushObject* brush);

// Joins the parts with blanks and appends the line to the DC's log.
template <typename... Parts>
void Log(DcObject& dc, std::string first, Parts&&... parts) {
  if (!dc.log) return;
  ((first += ' ', first += std::forward<Parts>(parts)), ...);
  dc.log->Add(std::move(first));
}

}  // namespace detail
}  // namespace gdi
