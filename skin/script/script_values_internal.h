// The value forms of layout scripts and of ParseProperty: calls
// Name(a, b, ...), number lists a&b&c (strtol base 0 each), rectangles,
// dock and style words, braced character codes in texts, colours, fonts
// and booleans. Words compare without regard to case, lead-byte aware;
// separators are searched character by character (GBK trail bytes include
// "|", "{" and "}"). All text is GBK. Pure functions but for the style
// lookups (UI thread).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/geometry.h"
#include "skin/controls/control_types.h"

namespace qor_skin::script {

// Without blanks, tabs, carriage returns and line feeds at either end.
std::string Trim(std::string_view s);
bool SameWord(std::string_view a, std::string_view b);
// The trimmed pieces between separators (a text without one is one piece).
std::vector<std::string> Split(std::string_view s, char separator);

struct Call {
  std::string name;   // empty when the text is no call
  std::string inner;  // the trimmed text between the parentheses
  std::vector<std::string> args;
};
Call ParseCall(std::string_view text);

std::vector<long> ParseNumbers(std::string_view text);
// True when the text holds a decimal digit.
bool HasNumber(std::string_view text);
// Coordinates and sizes from scripts stay within +-kMaxCoordinate, so the
// layout's sums cannot overflow.
constexpr long kMaxCoordinate = 1000000;
int ClampCoordinate(long v);
// (0, 0, n, n), (0, 0, a, b), (l, t, r, b), else (0, 0, 100, 100).
mfc::CRect ParseRect(std::string_view text);
DockStyles::EnumType ParseDock(std::string_view word);
unsigned ParseStyleWords(std::string_view text);
std::string DecodeText(std::string_view text);
gdi::COLORREF ParseColor(std::string_view text);
const mfc::CFont* ParseFont(std::string_view text);
bool ParseBool(std::string_view text);
int ParseAlign(std::string_view word);

}  // namespace qor_skin::script
