#include "exprfront/codegen/lua_limits_internal.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace exprfront {

namespace {

// Below LuaJIT's own limits (65536 constants of each kind, 200 syntax levels,
// 250 slots), with room for what the measures below do not see.
constexpr size_t kMaxConstants = 65000;
constexpr int kMaxLevels = 185;
constexpr int kMaxSlots = 235;
// Levels an expression may add inside one bracket through operator priorities.
constexpr int kPriorityLevels = 10;

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsKeyword(std::string_view word) {
  static const char* const kKeywords[] = {
      "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
      "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
  for (const char* keyword : kKeywords)
    if (word == keyword) return true;
  return false;
}

// The length of the long bracket opening at `at` ("[[", "[=[" ...), or 0.
size_t LongBracket(std::string_view text, size_t at, size_t& level) {
  if (at >= text.size() || text[at] != '[') return 0;
  size_t i = at + 1;
  while (i < text.size() && text[i] == '=') ++i;
  if (i >= text.size() || text[i] != '[') return 0;
  level = i - at - 1;
  return i + 1 - at;
}

// The end of the long string whose body starts at `at`, past its closing bracket.
size_t LongBracketEnd(std::string_view text, size_t at, size_t level) {
  std::string close = "]" + std::string(level, '=') + "]";
  size_t end = text.find(close, at);
  return end == std::string_view::npos ? text.size() : end + close.size();
}

struct Bracket {
  int slots;   // slots the bracket holds while its inside is read
  int levels;  // syntax levels it adds: its own and the unary operators before it
  bool call;   // each argument read holds one more slot
};

struct Block {
  int slots;  // locals and loop slots of the block
};

}  // namespace

bool ScriptFitsLuaJit(const std::string& script) {
  std::string_view text(script);
  std::unordered_set<std::string_view> strings, numbers;
  std::vector<Bracket> brackets;
  std::vector<Block> blocks{{0}};
  int slots = 0;            // held by open blocks and brackets
  int unary = 0;            // unary operators in a row before an operand
  bool operand = false;     // the last token ends an operand
  bool loopHeader = false;  // between "for" and its "do"
  bool local = false;       // the last keyword was "local"
  int bracketLevels = 0;    // of the open brackets
  int levels = 0, maxLevels = 0, maxSlots = 0;
  auto measure = [&]() {
    levels = static_cast<int>(blocks.size()) + bracketLevels + unary + kPriorityLevels;
    if (levels > maxLevels) maxLevels = levels;
    if (slots > maxSlots) maxSlots = slots;
  };

  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      size_t level = 0;
      if (size_t open = LongBracket(text, i + 2, level)) {
        i = LongBracketEnd(text, i + 2 + open, level);
      } else {
        size_t end = text.find('\n', i);
        i = end == std::string_view::npos ? text.size() : end;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    size_t level = 0;
    if (size_t open = LongBracket(text, i, level)) {
      size_t end = LongBracketEnd(text, i + open, level);
      strings.insert(text.substr(i, end - i));
      i = end;
      operand = true;
      continue;
    }
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
      j = j < text.size() ? j + 1 : text.size();
      strings.insert(text.substr(i, j - i));
      i = j;
      operand = true;
      measure();
      unary = 0;
      continue;
    }
    if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      size_t j = i;
      while (j < text.size() && (IsNameChar(text[j]) || text[j] == '.')) ++j;
      numbers.insert(text.substr(i, j - i));
      i = j;
      operand = true;
      measure();
      unary = 0;
      continue;
    }
    if (IsNameStart(c)) {
      size_t j = i;
      while (j < text.size() && IsNameChar(text[j])) ++j;
      std::string_view word = text.substr(i, j - i);
      i = j;
      if (!IsKeyword(word)) {
        strings.insert(word);
        if (local) {
          ++blocks.back().slots;
          ++slots;
          local = false;
        }
        operand = true;
        measure();
        unary = 0;
        continue;
      }
      local = word == "local";
      operand = word == "true" || word == "false" || word == "nil";
      if (word == "not") {
        ++unary;
      } else if (word == "for") {
        loopHeader = true;
      } else if (word == "do" || word == "then" || word == "repeat" || word == "function") {
        // A numeric loop holds its three control slots and its variable.
        int held = word == "do" && loopHeader ? 4 : 0;
        loopHeader = false;
        blocks.push_back({held});
        slots += held;
      } else if (word == "end" || word == "until") {
        if (blocks.size() > 1) {
          slots -= blocks.back().slots;
          blocks.pop_back();
        }
      } else if (word == "else" || word == "elseif") {
        if (blocks.size() > 1) {
          slots -= blocks.back().slots;
          blocks.back().slots = 0;
        }
        if (word == "elseif" && blocks.size() > 1) blocks.pop_back();
      }
      measure();
      continue;
    }
    local = false;
    if (c == '(' || c == '[' || c == '{') {
      bool call = c == '(' && operand;
      brackets.push_back({call ? 2 : 1, 1 + unary, call});
      slots += call ? 2 : 1;
      bracketLevels += 1 + unary;
      operand = false;
      unary = 0;
      measure();
      ++i;
      continue;
    }
    if (c == ')' || c == ']' || c == '}') {
      if (!brackets.empty()) {
        slots -= brackets.back().slots;
        bracketLevels -= brackets.back().levels;
        brackets.pop_back();
      }
      operand = true;
      ++i;
      continue;
    }
    if (c == ',') {
      if (!brackets.empty() && brackets.back().call) {
        ++brackets.back().slots;
        ++slots;
      }
      operand = false;
      unary = 0;
      measure();
      ++i;
      continue;
    }
    if (c == '-' && !operand) ++unary;
    operand = false;
    measure();
    ++i;
  }
  return strings.size() <= kMaxConstants && numbers.size() <= kMaxConstants && maxLevels <= kMaxLevels &&
         maxSlots <= kMaxSlots;
}

}  // namespace exprfront
