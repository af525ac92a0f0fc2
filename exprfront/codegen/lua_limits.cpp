#include "exprfront/codegen/lua_limits_internal.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace exprfront {

namespace {

// Below LuaJIT's own limits (65536 constants of each kind, 200 syntax levels,
// 250 slots, 200 active locals, 65476 variable names in a chunk, jumps of
// 32767 instructions, 2^26 instructions), with room for what the measures
// below do not see.
constexpr size_t kMaxConstants = 65000;
constexpr int kMaxLevels = 185;
constexpr int kMaxSlots = 235;
constexpr int kMaxLocals = 190;
constexpr size_t kMaxNames = 65000;
constexpr size_t kMaxSpan = 32000;
constexpr size_t kMaxInstructions = size_t{1} << 25;
// Levels an expression may add inside one bracket through operator priorities.
constexpr int kPriorityLevels = 10;

// What a byte starts, looked up once per byte: the script is read whole for
// every translation, so the main loop dispatches on this alone.
enum Start : uint8_t {
  kOperator,  // any byte no other entry names
  kBlank,
  kName,
  kDigit,
  kMinus,   // "-", or a comment
  kSquare,  // "[", or a long string
  kQuote,
  kDot,  // ".", or a number
  kOpenBracket,
  kCloseBracket,
  kComma,
};

struct Starts {
  constexpr Starts() : of(), name() {
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kName;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kName;
    of[static_cast<int>('_')] = kName;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    for (char c : {' ', '\t', '\n', '\r'}) of[static_cast<int>(c)] = kBlank;
    of[static_cast<int>('-')] = kMinus;
    of[static_cast<int>('[')] = kSquare;
    of[static_cast<int>('\'')] = kQuote;
    of[static_cast<int>('"')] = kQuote;
    of[static_cast<int>('.')] = kDot;
    of[static_cast<int>('(')] = kOpenBracket;
    of[static_cast<int>('{')] = kOpenBracket;
    of[static_cast<int>(')')] = kCloseBracket;
    of[static_cast<int>(']')] = kCloseBracket;
    of[static_cast<int>('}')] = kCloseBracket;
    of[static_cast<int>(',')] = kComma;
    for (int c = 0; c < 256; ++c) name[c] = of[c] == kName || of[c] == kDigit;
  }
  uint8_t of[256];
  bool name[256];  // a byte of a name after its first
};
constexpr Starts kStarts;

Start StartOf(char c) { return static_cast<Start>(kStarts.of[static_cast<unsigned char>(c)]); }
bool IsNameChar(char c) { return kStarts.name[static_cast<unsigned char>(c)]; }
bool IsNumberChar(char c) { return IsNameChar(c) || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The keywords the measures act on; every other keyword is kOther.
enum class Keyword {
  kNone,
  kOther,     // a keyword that begins a statement
  kOperator,  // and, or: a test and a jump each
  kIn,
  kFunction,
  kJump,  // return, break
  kWhile,
  kLocal,
  kValue,  // true, false, nil
  kNot,
  kFor,
  kDo,
  kOpen,   // then, repeat, function
  kClose,  // end, until
  kElse,
  kElseif,
};

Keyword KeywordOf(std::string_view word) {
  if (word.size() < 2 || word.size() > 8) return Keyword::kNone;
  auto either = [&](bool keyword, Keyword kind) { return keyword ? kind : Keyword::kNone; };
  switch (word[0]) {
    case 'a': return either(word == "and", Keyword::kOperator);
    case 'b': return either(word == "break", Keyword::kJump);
    case 'd': return either(word == "do", Keyword::kDo);
    case 'e':
      if (word == "end") return Keyword::kClose;
      if (word == "else") return Keyword::kElse;
      return either(word == "elseif", Keyword::kElseif);
    case 'f':
      if (word == "for") return Keyword::kFor;
      if (word == "false") return Keyword::kValue;
      return either(word == "function", Keyword::kFunction);
    case 'g': return either(word == "goto", Keyword::kOther);
    case 'i':
      if (word == "in") return Keyword::kIn;
      return either(word == "if", Keyword::kOther);
    case 'l': return either(word == "local", Keyword::kLocal);
    case 'n':
      if (word == "not") return Keyword::kNot;
      return either(word == "nil", Keyword::kValue);
    case 'o': return either(word == "or", Keyword::kOperator);
    case 'r':
      if (word == "return") return Keyword::kJump;
      return either(word == "repeat", Keyword::kOpen);
    case 't':
      if (word == "then") return Keyword::kOpen;
      return either(word == "true", Keyword::kValue);
    case 'u': return either(word == "until", Keyword::kClose);
    case 'w': return either(word == "while", Keyword::kWhile);
    default: return Keyword::kNone;
  }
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
  int slots;      // locals and loop slots of the block
  int locals;     // locals of the block, a loop's hidden ones included
  size_t opened;  // the instruction estimate where the block's jumps begin
};

// The constants of a script told apart, for a script with so many that the
// count alone does not show it within the limit.
// Texts told apart in a table of open addressing: every name of such a
// script is looked up, and the texts stay in the script they point into.
class DistinctTexts {
 public:
  void Insert(std::string_view text) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    if (Place(slots_, text)) ++count_;
  }
  size_t Count() const { return count_; }

 private:
  static size_t Hash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<size_t>(hash ^ (hash >> 29));
  }
  // False when `slots` holds the text already. Tokens are never empty: an
  // empty slot is one without data.
  static bool Place(std::vector<std::string_view>& slots, std::string_view text) {
    const size_t mask = slots.size() - 1;
    for (size_t at = Hash(text) & mask;; at = (at + 1) & mask) {
      if (slots[at].data() == nullptr) {
        slots[at] = text;
        return true;
      }
      if (slots[at] == text) return false;
    }
  }
  void Grow() {
    std::vector<std::string_view> larger(slots_.empty() ? 1024 : 2 * slots_.size());
    for (std::string_view text : slots_)
      if (text.data() != nullptr) Place(larger, text);
    slots_.swap(larger);
  }

  std::vector<std::string_view> slots_;
  size_t count_ = 0;
};

struct Constants {
  DistinctTexts strings, numbers;
};

// Instructions are estimated from tokens, each weighed at no less than the
// most LuaJIT emits for it: a comparison as a value is a test, two jumps and
// two loads; "and" and "or" a test, a jump and a move; a block's end may close
// upvalues and jump back; every other token one instruction at most.
constexpr size_t kComparisonWeight = 5;
constexpr size_t kLogicWeight = 3;
constexpr size_t kEndWeight = 3;
constexpr size_t kJumpWeight = 2;
constexpr size_t kNotWeight = 2;

using Measures = ScriptMeasures;

// The measures of `script`; with `distinct` the constants are told apart in
// it. The most levels and slots are taken after each token that adds to them:
// between two such tokens they only fall.
Measures Measure(const std::string& script, Constants* distinct) {
  Measures measures;
  auto addString = [&](const char* begin, const char* end) {
    if (distinct)
      distinct->strings.Insert(std::string_view(begin, static_cast<size_t>(end - begin)));
    else
      ++measures.strings;
  };
  auto addNumber = [&](const char* begin, const char* end) {
    if (distinct)
      distinct->numbers.Insert(std::string_view(begin, static_cast<size_t>(end - begin)));
    else
      ++measures.numbers;
  };
  std::vector<Bracket> brackets;
  std::vector<Block> blocks{{0, 0, 0}};
  int blockCount = 1;       // blocks.size()
  int slots = 0;            // held by open blocks and brackets
  int locals = 0;           // active: the locals of the open blocks
  int unary = 0;            // unary operators in a row before an operand
  bool operand = false;     // the last token ends an operand
  bool loopHeader = false;  // between "for" and its "do"
  bool loopNames = false;   // between "for" and its "=" or "in"
  int loopLocals = 0;       // the names of the loop being read
  bool parameters = false;  // between "function" and its ")"
  bool local = false;       // the last keyword was "local"
  bool localComma = false;  // the last token is a name that "local" declares
  bool localName = false;   // the last token is a comma of such a list
  bool declaring = false;   // this token follows such a comma
  int bracketLevels = 0;    // of the open brackets
  size_t weight = 0;        // the instruction estimate so far
  size_t statement = 0;     // the estimate where the current top-level statement began
  bool pendingOpen = false;  // a loop's or an "elseif"'s jumps began before its block
  size_t pendingOpened = 0;
  auto measure = [&]() {
    int levels = blockCount + bracketLevels + unary + kPriorityLevels;
    if (levels > measures.levels) measures.levels = levels;
    if (slots > measures.slots) measures.slots = slots;
  };
  auto declare = [&](Block& block) {
    ++block.locals;
    ++locals;
    ++measures.names;
    if (locals > measures.locals) measures.locals = locals;
  };
  auto openBlock = [&](int held, int loopVariables) {
    const size_t opened = pendingOpen ? pendingOpened : weight;
    pendingOpen = false;
    blocks.push_back({held, 0, opened});
    ++blockCount;
    slots += held;
    for (int i = 0; i < loopVariables; ++i) declare(blocks.back());
  };
  auto closeBlock = [&]() {
    const Block& block = blocks.back();
    if (weight - block.opened > measures.span) measures.span = weight - block.opened;
    slots -= block.slots;
    locals -= block.locals;
    blocks.pop_back();
    --blockCount;
  };
  auto openBracket = [&](char c) {
    local = false;
    bool call = c == '(' && operand;
    brackets.push_back({call ? 2 : 1, 1 + unary, call});
    slots += call ? 2 : 1;
    bracketLevels += 1 + unary;
    operand = false;
    unary = 0;
    measure();
  };
  const std::string_view text(script);
  const char* const begin = script.data();
  // The string's closing NUL byte ends every name and number.
  const char* const end = begin + script.size();
  auto number = [&](const char* at) {
    const char* after = at + 1;
    while (IsNumberChar(*after)) ++after;
    addNumber(at, after);
    operand = true;
    unary = 0;
    ++weight;
    return after;
  };

  auto name = [&](const char* at) {
    const char* after = at + 1;
    while (IsNameChar(*after)) ++after;
    const Keyword keyword = KeywordOf(std::string_view(at, static_cast<size_t>(after - at)));
    if (keyword == Keyword::kNone) {
      addString(at, after);
      ++weight;
      bool declares = declaring;
      if (local) {
        ++blocks.back().slots;
        ++slots;
        local = false;
        declares = true;
        measure();
      }
      if (declares) {
        declare(blocks.back());
        localComma = true;
      }
      if (loopNames) ++loopLocals;
      if (parameters) declare(blocks.back());
      operand = true;
      unary = 0;
      return after;
    }
    const bool afterLocal = local;
    local = keyword == Keyword::kLocal;
    operand = keyword == Keyword::kValue;
    switch (keyword) {
      case Keyword::kNot: weight += kNotWeight; break;
      case Keyword::kOperator: weight += kLogicWeight; break;
      case Keyword::kJump: weight += kJumpWeight; break;
      case Keyword::kClose:
      case Keyword::kElse:
      case Keyword::kElseif: weight += kEndWeight; break;
      default: ++weight; break;
    }
    // A jump of an expression at the top level stays inside its statement.
    if (blockCount == 1 && keyword != Keyword::kNot && keyword != Keyword::kOperator &&
        keyword != Keyword::kValue && keyword != Keyword::kFunction && keyword != Keyword::kIn)
      statement = weight;
    switch (keyword) {
      case Keyword::kNot:
        ++unary;
        measure();
        break;
      case Keyword::kJump:
        // A "break" is a jump to a label: LuaJIT keeps both among the names.
        measures.names += 2;
        break;
      case Keyword::kIn: loopNames = false; break;
      case Keyword::kFor:
        loopHeader = true;
        loopNames = true;
        loopLocals = 0;
        pendingOpen = true;
        pendingOpened = weight;
        break;
      case Keyword::kWhile:
        // The loop's jump back crosses its condition too.
        pendingOpen = true;
        pendingOpened = weight;
        break;
      case Keyword::kFunction:
        if (afterLocal) declare(blocks.back());
        openBlock(0, 0);
        parameters = true;
        measure();
        break;
      case Keyword::kDo:
      case Keyword::kOpen: {
        // A numeric loop holds its three control slots and its variable.
        const bool loop = keyword == Keyword::kDo && loopHeader;
        loopHeader = false;
        loopNames = false;
        openBlock(loop ? 4 : 0, loop ? 3 + loopLocals : 0);
        measure();
        break;
      }
      case Keyword::kClose:
        if (blockCount > 1) closeBlock();
        break;
      case Keyword::kElse:
      case Keyword::kElseif:
        if (blockCount > 1) {
          slots -= blocks.back().slots;
          blocks.back().slots = 0;
          locals -= blocks.back().locals;
          blocks.back().locals = 0;
        }
        if (keyword == Keyword::kElseif && blockCount > 1) {
          // Each branch jumps to the end of the whole statement.
          pendingOpen = true;
          pendingOpened = blocks.back().opened;
          closeBlock();
        }
        break;
      default: break;
    }
    return after;
  };

  auto topLevel = [&]() {
    if (blockCount == 1 && weight - statement > measures.span) measures.span = weight - statement;
  };
  const char* at = begin;
  while (at < end) {
    topLevel();
    const char c = *at;
    const Start start = StartOf(c);
    // Names and the blanks between them are most of a script: they are told
    // apart before the switch over the rest, whose jump is harder to foresee.
    if (start == kBlank) {
      ++at;
      continue;
    }
    const bool listGoesOn = localComma;
    localComma = false;
    declaring = localName;
    localName = false;
    if (start == kName) {
      at = name(at);
      continue;
    }
    switch (start) {
      case kBlank:
      case kName: break;
      case kDigit: at = number(at); continue;
      case kMinus:
        if (at[1] == '-') {
          size_t level = 0;
          const size_t i = static_cast<size_t>(at - begin);
          if (size_t open = LongBracket(text, i + 2, level)) {
            at = begin + LongBracketEnd(text, i + 2 + open, level);
          } else {
            const void* feed = std::memchr(at, '\n', static_cast<size_t>(end - at));
            at = feed ? static_cast<const char*>(feed) : end;
          }
          continue;
        }
        local = false;
        ++weight;
        if (!operand) {
          ++unary;
          measure();
        }
        operand = false;
        ++at;
        continue;
      case kSquare: {
        size_t level = 0;
        const size_t i = static_cast<size_t>(at - begin);
        if (size_t open = LongBracket(text, i, level)) {
          const char* after = begin + LongBracketEnd(text, i + open, level);
          addString(at, after);
          ++weight;
          at = after;
          operand = true;
          continue;
        }
        ++weight;
        openBracket(c);
        ++at;
        continue;
      }
      case kQuote: {
        size_t j = static_cast<size_t>(at - begin) + 1;
        while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
        const char* after = j < text.size() ? begin + j + 1 : end;
        addString(at, after);
        ++weight;
        at = after;
        operand = true;
        unary = 0;
        continue;
      }
      case kDot:
        if (IsDigit(at[1])) {
          at = number(at);
          continue;
        }
        break;
      case kOpenBracket:
        ++weight;
        openBracket(c);
        ++at;
        continue;
      case kCloseBracket:
        ++weight;
        parameters = false;
        local = false;
        if (!brackets.empty()) {
          slots -= brackets.back().slots;
          bracketLevels -= brackets.back().levels;
          brackets.pop_back();
        }
        operand = true;
        ++at;
        continue;
      case kComma:
        ++weight;
        localName = listGoesOn;
        local = false;
        if (!brackets.empty() && brackets.back().call) {
          ++brackets.back().slots;
          ++slots;
          measure();
        }
        operand = false;
        unary = 0;
        ++at;
        continue;
      case kOperator: break;
    }
    // Any other byte: an operator that ends an operand.
    local = false;
    operand = false;
    if ((c == '<' || c == '>') || ((c == '=' || c == '~') && at[1] == '=')) {
      weight += kComparisonWeight;
      at += at[1] == '=' ? 2 : 1;
      continue;
    }
    if (c == '=') loopNames = false;
    ++weight;
    ++at;
  }
  topLevel();
  measures.instructions = weight;
  if (distinct) {
    measures.strings = distinct->strings.Count();
    measures.numbers = distinct->numbers.Count();
  }
  return measures;
}

bool WithinMeasures(const Measures& m) {
  return m.levels <= kMaxLevels && m.slots <= kMaxSlots && m.locals <= kMaxLocals &&
         m.names <= kMaxNames && m.span <= kMaxSpan && m.instructions <= kMaxInstructions;
}

// LuaJIT's own verdict: the script compiled, not run.
bool LoadsInLuaJit(const std::string& script) {
  lua_State* state = luaL_newstate();
  if (!state) return false;
  const bool loads = luaL_loadbuffer(state, script.data(), script.size(), "formula") == 0;
  lua_close(state);
  return loads;
}

}  // namespace

ScriptMeasures MeasureScript(const std::string& script) { return Measure(script, nullptr); }

bool ScriptFitsLuaJit(const std::string& script) {
  Measures measures = Measure(script, nullptr);
  if (WithinMeasures(measures) && measures.strings <= kMaxConstants && measures.numbers <= kMaxConstants)
    return true;
  if (WithinMeasures(measures)) {
    // Only a script with that many constants has them told apart.
    Constants distinct;
    measures = Measure(script, &distinct);
    if (measures.strings <= kMaxConstants && measures.numbers <= kMaxConstants) return true;
  }
  return LoadsInLuaJit(script);
}

}  // namespace exprfront
