// The tag handlers of the rich-text markup and their table.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "base/text/text.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/text.h"
#include "skin/draw/qor_draw.h"
#include "skin/draw/rich_text_internal.h"
#include "skin/draw/style_lookup_internal.h"
#include "skin/style/style_numbers_internal.h"

namespace qor_skin {

namespace {

// Hexadecimal as "%X" reads it; false when nothing parses.
bool ParseHexColor(const std::string& value, gdi::COLORREF& out) {
  if (value.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(value.c_str(), &end, 16);
  if (end == value.c_str()) return false;
  // Only a value with no leading number is refused: "FFzz" gives 0xFF, which as a COLORREF is pure
  // red. The cast keeps the low 32 bits of a longer number.
  out = static_cast<gdi::COLORREF>(v);
  return true;
}

// Decimal as strtol reads it, saturating rather than overflowing.
long ParseDecimal(const std::string& value) { return ReadStyleDecimal(value.c_str()); }

// Mixes towards the background colour held in the stats, not one set by a background tag earlier
// in the text. At 100 percent the colour goes through unchanged.
gdi::COLORREF Mixed(sDCStats& stats, gdi::COLORREF color) {
  if (stats.percent_ == 100) return color;
  return QorDraw::MakeMixColor(stats.dc_, color, stats.bk_color_, stats.percent_);
}

void Color(sDCStats& s, DrawFormatText& e) {
  gdi::COLORREF color;
  // The colour is unset when parsing fails, so it may be read only on the success branch. The
  // fallback is the starting text colour, put back without mixing.
  s.dc_->SetTextColor(ParseHexColor(e.value_, color) ? Mixed(s, color) : s.text_color_);
}

void SysColor(sDCStats& s, DrawFormatText& e) {
  s.dc_->SetTextColor(e.value_.empty() ? s.text_color_ : Mixed(s, StyleColor(e.value_.c_str())));
}

void BkColor(sDCStats& s, DrawFormatText& e) {
  gdi::COLORREF color;
  if (ParseHexColor(e.value_, color)) {
    s.dc_->SetBkColor(Mixed(s, color));
    // GDI fills behind text only in opaque mode, so the colour alone would not show. Resetting has
    // to put back the mode as well as the colour.
    s.dc_->SetBkMode(gdi::OPAQUE);
  } else {
    s.dc_->SetBkColor(s.bk_color_);
    s.dc_->SetBkMode(s.bk_mode_);
  }
}

void SysBkColor(sDCStats& s, DrawFormatText& e) {
  if (e.value_.empty()) {
    s.dc_->SetBkColor(s.bk_color_);
    s.dc_->SetBkMode(s.bk_mode_);
  } else {
    s.dc_->SetBkColor(Mixed(s, StyleColor(e.value_.c_str())));
    s.dc_->SetBkMode(gdi::OPAQUE);
  }
}

// The LOGFONT of the DC's current font, to change one field of.
gdi::LOGFONT CurrentFont(sDCStats& s) {
  // The starting font stands in when the DC reports no current one. Beginning from the current
  // font lets tags add up: a size tag after a bold tag stays bold.
  gdi::LOGFONT font = s.font_;
  if (const mfc::CFont* current = s.dc_->GetCurrentFont()) current->GetLogFont(&font);
  return font;
}

void Face(sDCStats& s, DrawFormatText& e) {
  gdi::LOGFONT font = CurrentFont(s);
  CopyFaceName(e.value_.empty() ? s.font_.lfFaceName : e.value_.c_str(), font.lfFaceName);
  s.SelectFont(font);
}

void Size(sDCStats& s, DrawFormatText& e) {
  gdi::LOGFONT font = CurrentFont(s);
  const long height = ParseDecimal(e.value_);
  // Heights below 1 go back to the starting height, so a tag can set only positive values, which
  // GDI takes as cell heights.
  font.lfHeight = height >= 1 ? static_cast<int32_t>(height) : s.font_.lfHeight;
  s.SelectFont(font);
}

// An empty value or a nonzero number switches on. Off means the starting font's own setting, so a
// zero in a bold tag does not thin a font that was bold to begin with.
bool SwitchedOn(const std::string& value) { return value.empty() || ParseDecimal(value) != 0; }

void Bold(sDCStats& s, DrawFormatText& e) {
  gdi::LOGFONT font = CurrentFont(s);
  font.lfWeight = SwitchedOn(e.value_) ? 700 : s.font_.lfWeight;
  s.SelectFont(font);
}

void Italic(sDCStats& s, DrawFormatText& e) {
  gdi::LOGFONT font = CurrentFont(s);
  font.lfItalic = SwitchedOn(e.value_) ? 1 : s.font_.lfItalic;
  s.SelectFont(font);
}

void Underline(sDCStats& s, DrawFormatText& e) {
  gdi::LOGFONT font = CurrentFont(s);
  font.lfUnderline = SwitchedOn(e.value_) ? 1 : s.font_.lfUnderline;
  s.SelectFont(font);
}

void SysFont(sDCStats& s, DrawFormatText& e) {
  if (!e.value_.empty()) s.SelectForeignFont(StyleFont(e.value_.c_str()));
}

void Icon(sDCStats& s, DrawFormatText& e) {
  if (e.value_.empty()) {
    e.width_ = 0;
    return;
  }
  if (!e.draw_) {
    const mfc::CSize a = s.dc_->GetTextExtent("A", 1);
    // Reserves a square as wide as the current font is high, but at least the 16 pixels the image
    // needs: a text height of 12 gives 16, one of 20 gives 20.
    e.width_ = a.cy > 16 ? a.cy : 16;
    return;
  }
  e.draw_ = 0;
  const mfc::CBitmap* bitmap = StyleBitmap(e.value_.c_str());
  // The width was fixed while measuring, so a name without a bitmap leaves a gap instead of
  // shifting the elements after it.
  if (!bitmap) return;
  const int w = e.width_, h = e.rect_.bottom - e.rect_.top;
  int offset = 0;
  const win::UINT align = s.dc_->GetTextAlign();
  // Places a square of side w in the taller rectangle: with w 16 and h 30 the image moves down by
  // 14 or by 7, or stays at the top.
  if (w < h) {
    if (align & 0x18)
      offset = h - w;
    else if (align & 6)
      offset = (h - w) / 2;
  }
  mfc::CDC source;
  if (!source.CreateCompatibleDC(s.dc_)) return;
  // A bitmap can be selected into only one DC at a time, so the style's bitmap is swapped out
  // again below before the source DC goes away.
  gdi::HGDIOBJ old = SelectStyleObject(&source, bitmap);
  // The transparent colour is looked up under "IDB_IMAGES" whichever bitmap the tag names, so an
  // icon's background shows through only where it has that colour.
  s.dc_->TransparentBlt(e.rect_.left + 1, e.rect_.top + offset, 16, 17, &source, 0, 0, 16, 17,
                        QorStyleMgr::GetInstance()->GetTransparentColor("IDB_IMAGES"));
  source.SelectObject(old);
}

// Calls `each` with every line of the text (split at line feeds; a trailing
// one gives an empty last line), the text itself when it has a single line.
template <typename Each>
void ForEachLine(const std::u16string& text, Each each) {
  size_t feed = text.find(u'\n');
  if (feed == std::u16string::npos) return each(text);
  // One buffer is reused for all the lines, so the callback must not keep a reference to it after
  // returning.
  std::u16string line;
  size_t start = 0;
  for (;;) {
    line.assign(text, start, feed == std::u16string::npos ? std::u16string::npos : feed - start);
    each(line);
    if (feed == std::u16string::npos) return;
    start = feed + 1;
    feed = text.find(u'\n', start);
  }
}

void Text(sDCStats& s, DrawFormatText& e) {
  const std::u16string wide = qor_base::text::AnsiToUtf(e.value_);
  if (!e.draw_) {
    // The element is as wide as its widest line, measured in the font the tags before it selected.
    // Empty lines add no width but still take a step when drawn.
    int widest = 0;
    ForEachLine(wide, [&](const std::u16string& line) {
      win::SIZE size{0, 0};
      if (!line.empty() && gdi::GetTextExtentPoint32W(s.dc_->m_hAttribDC, line.c_str(),
                                                      static_cast<int>(line.size()), &size))
        widest = size.cx > widest ? size.cx : widest;
    });
    e.width_ = widest;
    return;
  }
  e.draw_ = 0;
  int step = s.line_height_;
  // The height can be negative when the margins exceed the rectangle's height; the current font's
  // cell height then takes its place.
  if (step < 0) {
    win::SIZE size{0, 0};
    gdi::GetTextExtentPoint32W(s.dc_->m_hAttribDC, u"A", 1, &size);
    step = size.cy;
  }
  // The layout placed the element; the DC's alignment places each line in
  // it: at the left, the middle or the right, and at the top of the line's
  // band or, for bottom and baseline alignment, with its cell on the band's
  // bottom. The lines are drawn from the top of their cells and never from
  // the current position, then the alignment is put back.
  const win::UINT align = s.dc_->GetTextAlign();
  const win::UINT horizontal = align & gdi::TA_CENTER;
  // TA_CENTER contains the TA_RIGHT bit, so centring must be recognised by the full value and
  // ruled out before the right bit is tested.
  const bool center = horizontal == gdi::TA_CENTER, right = !center && (horizontal & gdi::TA_RIGHT);
  int drop = 0;
  // TA_BASELINE contains the TA_BOTTOM bit, so this one test covers both. With a step of 20 and a
  // cell of 12, each line drops by 8.
  if (align & gdi::TA_BOTTOM) {
    win::SIZE cell{0, 0};
    gdi::GetTextExtentPoint32W(s.dc_->m_hAttribDC, u"A", 1, &cell);
    drop = step - cell.cy;
  }
  s.dc_->SetTextAlign(horizontal | gdi::TA_TOP);
  win::RECT rect = e.rect_;
  ForEachLine(wide, [&](const std::u16string& line) {
    int count = 0;
    QorDraw::TextOutLimitWidth(s.dc_, &rect, line, count, mfc::CRect(0, 0, 0, 0), true);
    // This is the point GDI aligns the line to, not its left edge: for a rectangle from 10 to 50
    // it is 30 when centred, 50 at the right and 10 at the left.
    const int x = center ? rect.left + (rect.right - rect.left) / 2 : right ? rect.right : rect.left;
    if (count > 0 && s.dc_->m_hDC)
      gdi::ExtTextOutW(s.dc_->m_hDC, x, rect.top + drop, gdi::ETO_CLIPPED, &rect, line.c_str(),
                       static_cast<win::UINT>(count), nullptr);
    // Runs for undrawn lines too, so blank lines keep their room. With a top of 5 and a step of
    // 13, the lines start at 5, 18 and 31.
    rect.top += step;
    rect.bottom += step;
  });
  s.dc_->SetTextAlign(align);
}

// Link tags take no room and draw nothing; the text between them is an element of its own and is
// drawn like any other.
void Nothing(sDCStats&, DrawFormatText& e) { e.width_ = 0, e.draw_ = 0; }

using Table = std::unordered_map<std::string_view, RichTextHandler>;

// The keys are views of string literals, which last as long as the program, and the table is never
// deleted. The "text" entry serves the parser's plain runs, so a tag of that name draws its value
// in the same way.
const Table& Tags() {
  static std::once_flag once;
  static const Table* table = nullptr;
  std::call_once(once, [] {
    table = new Table{{"color", Color},
                      {"c", Color},
                      {"syscolor", SysColor},
                      {"sc", SysColor},
                      {"bkcolor", BkColor},
                      {"bk", BkColor},
                      {"sysbkcolor", SysBkColor},
                      {"sysbk", SysBkColor},
                      {"font", Face},
                      {"f", Face},
                      {"size", Size},
                      {"s", Size},
                      {"bold", Bold},
                      {"b", Bold},
                      {"italic", Italic},
                      {"it", Italic},
                      {"underline", Underline},
                      {"u", Underline},
                      {"sysfont", SysFont},
                      {"sf", SysFont},
                      {"sysicon", Icon},
                      {"si", Icon},
                      {"text", Text},
                      {"t", Text},
                      {"a", Nothing},
                      {"a href", Nothing}};
  });
  return *table;
}

}  // namespace

// The table is only read once it has been built, so lookups need no lock. DrawRichText skips a
// null result, which leaves that element with no width.
RichTextHandler FindRichTextHandler(const std::string& name) {
  const Table& table = Tags();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace qor_skin
