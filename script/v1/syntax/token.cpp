/*
 * Spellings of the operators and keywords, and the lookups that turn a text into its place in
 * them. OperatorIndex decides from the characters alone and never reads its table, so the numbers
 * in its branches must follow the table's order by hand. KeywordIndex does scan its table, which
 * makes the place of a word there its number. Both match whole texts exactly and give -1
 * otherwise.
 */
#include "script/v1/syntax/token_internal.h"

namespace qor_script_v1 {

// An entry's position is the number OperatorIndex returns for it: ":=" stands at 1 and "::" at 20.
// Moving an entry means changing that function too.
const char16_t* const kOperatorTable[kOperatorCount] = {
    u";", u":=", u"+", u"-", u"*", u"/", u"=", u"<",  u">", u">=", u"<=", u"<>", u"(",
    u")", u"{",  u"}", u"[", u"]", u",", u".", u"::", u"'", u"\\", u":",  u"?",  u"&"};

const char16_t* const kKeywordTable[kKeywordCount] = {
    u"if",       u"then",     u"begin", u"end",  u"else", u"while",  u"for", u"step",
    u"break",    u"continue", u"func",  u"indi", u"call", u"import", u"as",  u"use",
    u"variable", u"null",     u"to",    u"do",   u"and",  u"or"};

namespace {

int IndexIn(const char16_t* const* table, size_t count, std::u16string_view text) {
  for (size_t i = 0; i < count; ++i) {
    if (text == table[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int OperatorIndex(std::u16string_view text) {
  if (text.size() == 2) {
    const char16_t a = text[0];
    const char16_t b = text[1];
    // "::" gives 20, while ":x" gives -1 rather than the 23 of a lone ":".
    if (a == u':') return b == u'=' ? 1 : b == u':' ? 20 : -1;
    if (a == u'>') return b == u'=' ? 9 : -1;
    if (a == u'<') return b == u'=' ? 10 : b == u'>' ? 11 : -1;
    return -1;
  }
  if (text.size() != 1) return -1;
  // clang-format off
  switch (text[0]) {
    case u';': return 0;
    case u'+': return 2;
    case u'-': return 3;
    case u'*': return 4;
    case u'/': return 5;
    case u'=': return 6;
    case u'<': return 7;
    case u'>': return 8;
    case u'(': return 12;
    case u')': return 13;
    case u'{': return 14;
    case u'}': return 15;
    case u'[': return 16;
    case u']': return 17;
    case u',': return 18;
    case u'.': return 19;
    case u'\'': return 21;
    case u'\\': return 22;
    case u':': return 23;
    case u'?': return 24;
    case u'&': return 25;
    default: return -1;
  }
  // clang-format on
}

int KeywordIndex(std::u16string_view text) {
  // The shortest keywords have two characters ("if"), the longest eight ("continue"); a keyword
  // outside these bounds would never be found until they are widened.
  if (text.size() < 2 || text.size() > 8) return -1;
  return IndexIn(kKeywordTable, kKeywordCount, text);
}

}  // namespace qor_script_v1
