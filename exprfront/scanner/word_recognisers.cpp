/*
 * Turns an upper-case word into a number or a token, by exact comparison with small fixed tables
 * or, for function names, by a look-up in the catalogue passed in. The recognisers keep no state
 * and do not depend on one another. Each writes its output arguments only on success, so after a
 * false result the caller's values are unchanged.
 */
#include "exprfront/scanner/word_recognisers_internal.h"

#include <cstdlib>
#include <string_view>

#include "exprfront/scanner/token_internal.h"

namespace exprfront {

namespace {

struct NamedColor {
  const char* name;
  int value;
};

// Red sits in the low byte, so YELLOW, red and green together, is 0x00FFFF.
const NamedColor kColors[] = {
    {"RED", 0x0000FF},     {"GREEN", 0x00FF00}, {"BLUE", 0xFF0000},   {"BLACK", 0x000000},
    {"WHITE", 0xFFFFFF},   {"GRAY", 0x808080},  {"YELLOW", 0x00FFFF}, {"CYAN", 0xFFFF00},
    {"MAGENTA", 0xFF00FF}, {"BROWN", 0x000080},
};

// The position fixes the code, 2 plus the index, so a reordering changes the codes of existing
// words.
const char* const kLineTypes[] = {"STICK",    "COLORSTICK", "VOLSTICK", "LINESTICK",
                                  "CROSSDOT", "CIRCLEDOT",  "POINTDOT", "STICK3D",
                                  "COLOR3D",  "DOTLINE",    "DASHLINE"};

const char* const kEnterPosPrices[] = {"MID", "OPEN", "HIGH", "LOW", "CLOSE"};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool ParseColorWord(const std::string& word, int& value) {
  if (word.size() <= 5 || word.compare(0, 5, "COLOR") != 0) return false;
  std::string_view rest = std::string_view(word).substr(5);  // ends with the word's NUL
  for (const NamedColor& color : kColors) {
    if (rest == color.name) {
      value = color.value;
      return true;
    }
  }
  // Reached only when the rest is no colour name. The length and digit checks keep out signs,
  // blanks and a "0X" prefix, which strtol would accept: COLOR0000FF gives 0x0000FF, the same as
  // COLORRED.
  if (rest.size() != 6) return false;
  for (char c : rest)
    if (!IsHexDigit(c)) return false;
  value = static_cast<int>(std::strtol(rest.data(), nullptr, 16));
  return true;
}

bool ParseEnterPosWord(const std::string& word, int& value) {
  if (word.size() <= 4) return false;
  std::string_view day = std::string_view(word).substr(0, 4);
  if (day != "THIS" && day != "NEXT") return false;
  std::string_view price = std::string_view(word).substr(4);
  for (int i = 0; i < 5; ++i) {
    if (price == kEnterPosPrices[i]) {
      // THISMID gives 0, THISCLOSE 4 and NEXTHIGH 5 + 2 = 7.
      value = (day == "NEXT" ? 5 : 0) + i;  // no later stage reads it
      return true;
    }
  }
  return false;
}

bool ParseLineTypeWord(const std::string& word, int& value) {
  if (word.size() < 5 || word.size() > 10) return false;  // the lengths of the names
  for (int i = 0; i < 11; ++i) {
    if (word == kLineTypes[i]) {
      value = 2 + i;
      return true;
    }
  }
  return false;
}

int TokenOfKind(int kind) {
  switch (kind) {
    case kResultNone: return token::kProcedureId;
    case kResultDouble:
    case kResultBlock: return token::kFunctionId;
    case kResultText: return token::kStrFuncId;
    default: return 0;
  }
}

bool LookupCatalogueWord(IAPIQuery* query, const std::string& word, const APIInfo*& record, int& token) {
  if (!query) return false;
  const APIInfo* found = query->FindAPI(word);
  if (!found) return false;
  // A record of an unknown result kind counts as not found.
  int code = TokenOfKind(found->result_type);
  if (!code) return false;
  record = found;
  token = code;
  return true;
}

}  // namespace exprfront
