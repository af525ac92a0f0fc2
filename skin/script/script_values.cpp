/*
 * Reads the values of layout scripts from GBK text. Most readers are built from the same few
 * steps: Split cuts the text at a separator, Trim cleans each piece, and strtol or a word
 * comparison gives it a meaning. Bad input raises no error; each reader falls back to a fixed
 * result, such as zero, a default rectangle or a default style entry. Callers that must tell bad
 * text from zero ask HasNumber first.
 */
#include <algorithm>
#include <cstdlib>

#include "platform/text/dbcs.h"
#include "skin/script/script_values_internal.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin::script {

using qor_platform::GbkCharSize;
using qor_platform::GbkFind;

namespace {

constexpr char kBlanks[] = " \t\r\n";

// Compares a prefix only; what follows the word is left for StyleName to check.
bool StartsWithWord(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && SameWord(text.substr(0, word.size()), word);
}

// The trimmed text between the first "(" (above position 0) and the first
// ")" after it; false without that form.
bool StyleName(std::string_view text, std::string* name) {
  const size_t open = GbkFind(text, '(');
  if (open == std::string_view::npos || open == 0) return false;
  const size_t close = GbkFind(text, ')', open + 1);
  if (close == std::string_view::npos) return false;
  *name = Trim(text.substr(open + 1, close - open - 1));
  return true;
}

}  // namespace

// Searching byte by byte is correct for GBK here, because the four blanks lie below the range of
// trail bytes.
std::string Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::string();
  const size_t last = s.find_last_not_of(kBlanks);
  return std::string(s.substr(first, last - first + 1));
}

bool SameWord(std::string_view a, std::string_view b) { return qor_platform::GbkEqualNoCase(a, b); }

// Gives one piece more than there are separators, empty ones included: "border|" yields "border"
// and "". The result is therefore never empty, and callers index piece 0 without a check.
std::vector<std::string> Split(std::string_view s, char separator) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (;;) {
    const size_t at = GbkFind(s, separator, from);
    if (at == std::string_view::npos) {
      pieces.push_back(Trim(s.substr(from)));
      return pieces;
    }
    pieces.push_back(Trim(s.substr(from, at - from)));
    from = at + 1;
  }
}

// Pairs the first "(" with the last ")", so an argument may hold parentheses itself. Commas inside
// such an argument still split it: f(g(a,b)) has the arguments "g(a" and "b)".
Call ParseCall(std::string_view text) {
  Call call;
  const size_t open = GbkFind(text, '(');
  const size_t close = qor_platform::GbkFindLast(text, ')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return call;
  call.name = Trim(text.substr(0, open));
  call.inner = Trim(text.substr(open + 1, close - open - 1));
  // Split would turn empty text into one empty argument; the check keeps Name() at no arguments,
  // so the defaults apply.
  if (!call.inner.empty()) call.args = Split(call.inner, ',');
  return call;
}

std::vector<long> ParseNumbers(std::string_view text) {
  std::vector<long> numbers;
  // Base 0 reads 0x14 as 20 and 010 as octal 8; a piece that is no number counts as 0.
  for (const std::string& piece : Split(text, '&'))
    numbers.push_back(std::strtol(piece.c_str(), nullptr, 0));
  return numbers;
}

// The limit is applied while the value is still a long, before the cast to int could change it:
// 99999999999 becomes 1000000.
int ClampCoordinate(long v) {
  return static_cast<int>(std::max(-kMaxCoordinate, std::min(v, kMaxCoordinate)));
}

bool HasNumber(std::string_view text) {
  return text.find_first_of("0123456789") != std::string_view::npos;
}

mfc::CRect ParseRect(std::string_view text) {
  const std::vector<long> n = ParseNumbers(text);
  auto at = [&n](size_t i) { return ClampCoordinate(n[i]); };
  if (n.size() == 1) return mfc::CRect(0, 0, at(0), at(0));
  if (n.size() == 2) return mfc::CRect(0, 0, at(0), at(1));
  if (n.size() == 4) return mfc::CRect(at(0), at(1), at(2), at(3));
  return mfc::CRect(0, 0, 100, 100);
}

DockStyles::EnumType ParseDock(std::string_view word) {
  static const struct {
    const char* word;
    DockStyles::EnumType dock;
  } kDocks[] = {{"left", DockStyles::Left},
                {"top", DockStyles::Top},
                {"right", DockStyles::Right},
                {"bottom", DockStyles::Bottom},
                {"fill", DockStyles::Fill}};
  const std::string w = Trim(word);
  for (const auto& d : kDocks)
    if (SameWord(w, d.word)) return d.dock;
  return DockStyles::None;
}

unsigned ParseStyleWords(std::string_view text) {
  static const struct {
    const char* word;
    unsigned bit;
  } kWords[] = {{"Visible", kStyleVisible},
                {"Enabled", kStyleEnabled},
                {"Border", kStyleBorder},
                {"Horizontal", kStyleHorizontal},
                {"Vertical", kStyleVertical}};
  unsigned style = 0;
  for (const std::string& word : Split(text, '|')) {
    // An unknown or empty word adds the default bits rather than nothing. A known word brings only
    // its own bit, so "Horizontal" alone is not combined with the default.
    unsigned bit = kStyleDefault;
    for (const auto& w : kWords)
      if (SameWord(word, w.word)) bit = w.bit;
    style |= bit;
  }
  return style;
}

std::string DecodeText(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t size = GbkCharSize(text, i);
    // The size test keeps a "{" that is the second byte of a two-byte character from opening a
    // code.
    if (size == 1 && text[i] == '{') {
      // A doubled brace must be tested before the search for "}": "{{13}" becomes "{" and then the
      // plain text "13}".
      if (i + 1 < text.size() && text[i + 1] == '{') {
        out += '{';
        i += 2;
        continue;
      }
      const size_t close = GbkFind(text, '}', i + 1);
      if (close != std::string_view::npos) {
        const std::string inner = Trim(text.substr(i + 1, close - i - 1));
        // Only a leading digit makes a code, again in base 0, so {012} is a line feed; {abc} is
        // copied with its braces. The cast keeps the low byte alone.
        if (!inner.empty() && inner[0] >= '0' && inner[0] <= '9')
          out += static_cast<char>(std::strtol(inner.c_str(), nullptr, 0));
        else
          out.append(text.substr(i, close - i + 1));
        i = close + 1;
        continue;
      }
    }
    out.append(text.substr(i, size));
    i += size;
  }
  return out;
}

gdi::COLORREF ParseColor(std::string_view text) {
  std::string name;
  if (StartsWithWord(text, "style.GetColor") && StyleName(text, &name))
    return QorStyleMgr::GetInstance()->GetColor(name.c_str());
  bool numbers = true;  // a plain word is no number
  // Each piece needs a digit, so "1&&3" gives the fallback colour instead of a zero in the middle.
  for (const std::string& piece : Split(text, '&')) numbers = numbers && HasNumber(piece);
  const std::vector<long> n = ParseNumbers(text);
  if (!numbers) return QorStyleMgr::GetInstance()->GetColor("PLUG_BGCOLOR");
  if (n.size() == 1) return static_cast<gdi::COLORREF>(n[0]);
  if (n.size() == 3)
    return static_cast<gdi::COLORREF>((n[0] & 0xFF) | (n[1] & 0xFF) << 8 | (n[2] & 0xFF) << 16);
  return QorStyleMgr::GetInstance()->GetColor("PLUG_BGCOLOR");
}

const mfc::CFont* ParseFont(std::string_view text) {
  std::string name;
  if (StartsWithWord(text, "style.GetFont") && StyleName(text, &name))
    return QorStyleMgr::GetInstance()->GetFont(name.c_str());
  return QorStyleMgr::GetInstance()->GetFont("PLUG_TITLE");
}

// Numbers are read in base 10 here, unlike in ParseNumbers, so "0x1" stops at the "x" and is
// false, as is a word like "yes".
bool ParseBool(std::string_view text) {
  const std::string t = Trim(text);
  if (SameWord(t, "true")) return true;
  if (SameWord(t, "false")) return false;
  return static_cast<int>(std::strtol(t.c_str(), nullptr, 10)) != 0;
}

// Gives 0 for left, 2 for right and 1 for anything else, unknown words included.
int ParseAlign(std::string_view word) {
  const std::string w = Trim(word);
  if (SameWord(w, "left")) return 0;
  if (SameWord(w, "right")) return 2;
  return 1;
}

}  // namespace qor_skin::script
