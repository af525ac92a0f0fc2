#include "script/v1/syntax/token_internal.h"

namespace qor_script_v1 {

const char16_t* const kOperatorTable[kOperatorCount] = {
    u";", u":=", u"+", u"-", u"*", u"/",  u"=",  u"<", u">",  u">=", u"<=", u"<>", u"(",
    u")", u"{",  u"}", u"[", u"]", u",",  u".",  u"::", u"'", u"\\", u":",  u"?",  u"&"};

const char16_t* const kKeywordTable[kKeywordCount] = {
    u"if",   u"then", u"begin",  u"end",      u"else", u"while", u"for",      u"step",
    u"break", u"continue", u"func", u"indi", u"call", u"import", u"as", u"use",
    u"variable", u"null", u"to", u"do", u"and", u"or"};

namespace {

int IndexIn(const char16_t* const* table, size_t count, std::u16string_view text) {
  for (size_t i = 0; i < count; ++i) {
    if (text == table[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int OperatorIndex(std::u16string_view text) {
  if (text.empty() || text.size() > 2) return -1;
  return IndexIn(kOperatorTable, kOperatorCount, text);
}

int KeywordIndex(std::u16string_view text) {
  if (text.size() < 2 || text.size() > 8) return -1;
  return IndexIn(kKeywordTable, kKeywordCount, text);
}

}  // namespace qor_script_v1
