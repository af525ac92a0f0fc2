// Macro definitions (#DEFINE, #DEFFUNC) and macro calls, read by hand through
// the scanner's input stage.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exprfront/errors_internal.h"
#include "exprfront/scanner/formula_lexer_internal.h"
#include "platform/text/dbcs.h"

namespace exprfront {

namespace {

// Reads macro definitions and calls character by character and turns both into text. A definition
// is stored with each parameter written as its index, so that a call only has to put its arguments
// in those places. The result is pushed on the macro table, where the scanner reads it before the
// rest of the source and may meet further calls in it. Two limits, on nesting depth and on the
// total text per formula, keep recursive macros finite.
constexpr size_t kMaxExpansions = 10;
constexpr size_t kMaxExpandedBytes = 32 << 10;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

bool IsHigh(int c) { return c > 0x80; }

// An underscore is not a word character, so in a macro body it ends a word: with a parameter A,
// the A of A_1 is replaced.
bool IsWordChar(int c) { return IsLetter(c) || IsDigit(c) || IsHigh(c); }

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Replaces each parameter reference "##k" of `body` by argument k. A reference
// is the whole run of digits after "##", so "##1" is never the start of "##10".
std::string SubstituteArguments(const std::string& body, const std::vector<std::string>& args) {
  std::string out;
  size_t i = 0;
  while (i < body.size()) {
    if (body[i] == '#' && i + 2 < body.size() && body[i + 1] == '#' && IsDigit(body[i + 2])) {
      size_t end = i + 2;
      while (end < body.size() && IsDigit(body[end])) ++end;
      std::string digits = body.substr(i + 2, end - i - 2);
      // Nine digits fit in any unsigned long. A longer run counts as out of range, and such a
      // reference stays in the text as written.
      size_t k = digits.size() <= 9 ? std::stoul(digits) : args.size();
      if (k < args.size()) {
        // Inserted text is not searched again: body "##1+##0" with arguments 2 and ##1 gives
        // "##1+2".
        out += args[k];
        i = end;
        continue;
      }
      out.append(body, i, end - i);
      i = end;
      continue;
    }
    out += body[i++];
  }
  return out;
}

// A decimal integer after leading white space and a sign, up to the first
// other character; 0 when there is none.
int32_t LeadingInteger(const std::string& text) {
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

// Runs a small state machine up to the line feed that ends the body, and adds the record only when
// that line feed was reached. With `wrapped`, "F(A) A+1" is stored under F as "BEGIN ##0+1  END ".
// A failure inside the loop also gets the general syntax report after it.
void FormulaLexer::DefineMacro(Location* location, bool wrapped) {
  enum class State { Start, Name, AfterName, Parameters, AfterParameters, Body };
  State state = State::Start;
  MacroRecord record;
  record.wrapped = wrapped ? 1 : 0;
  if (wrapped) record.body = "BEGIN ";
  std::string param, word;
  bool escape = false, escapedWord = false;
  bool done = false, failed = false;
  // -2 marks the slot as empty, because -1, the end of the input, can be put back too.
  int again = -2;  // a character read ahead and handled next

  auto next = [&]() {
    if (again != -2) {
      int c = again;
      again = -2;
      return c;
    }
    int c = ReadChar();
    // Counted here and not when a character comes from `again`, so a line feed put back counts
    // once.
    if (c == '\n') location->lines(1);
    return c;
  };
  // The trail byte of a double-byte character, or -1 (the byte read is kept).
  auto trailOf = [&](int lead) {
    if (!win::IsDBCSLeadByte(static_cast<unsigned char>(lead))) return -1;
    int c = next();
    if (c >= 0 && qor_platform::IsGbkTrailByte(static_cast<unsigned char>(c))) return c;
    again = c;
    return -1;
  };
  auto flushWord = [&]() {
    if (word.empty()) return;
    // Compares the whole word, so parameter A leaves AB alone. If two parameters have the same
    // name, the first one wins.
    size_t k = 0;
    while (k < record.params.size() && !qor_platform::GbkEqualNoCase(record.params[k], word)) ++k;
    if (k < record.params.size())
      record.body += "##" + std::to_string(k);
    else
      record.body += word;
    word.clear();
  };
  auto fail = [&](ErrorId id, const char* argument) {
    ReportError(errors, location, id, argument);
    failed = true;
  };

  while (!done && !failed) {
    int c = next();
    if (c < 0) break;
    switch (state) {
      case State::Start:
        if (IsSpace(c)) break;
        if (!IsLetter(c) && !IsHigh(c)) {
          failed = true;
          break;
        }
        record.name += static_cast<char>(c);
        state = State::Name;
        break;
      case State::Name:
        if (IsSpace(c))
          state = State::AfterName;
        else if (c == '(')
          state = State::Parameters;
        else
          record.name += static_cast<char>(c);
        break;
      case State::AfterName:
        if (IsSpace(c)) break;
        if (c == '(') {
          state = State::Parameters;
          break;
        }
        state = State::Body;
        again = c;
        break;
      case State::Parameters:
        if (!wrapped) {
          fail(ErrorId::MacroDefinition, "");
          break;
        }
        if (IsWordChar(c)) {
          param += static_cast<char>(c);
          int trail = trailOf(c);
          if (trail >= 0) param += static_cast<char>(trail);
        } else if (c == ',' || c == ')') {
          if (param.empty()) {
            fail(ErrorId::MacroArgCount, "");
            break;
          }
          record.params.push_back(param);
          ++record.paramCount;
          param.clear();
          if (c == ')') state = State::AfterParameters;
        }
        break;
      case State::AfterParameters:
        // A line feed is skipped like any other space, so the body may begin on a later line.
        if (IsSpace(c)) break;
        state = State::Body;
        again = c;
        break;
      case State::Body:
        if (wrapped && record.paramCount == 0) {
          fail(ErrorId::MacroArgCount, "");
          break;
        }
        if (IsWordChar(c)) {
          int trail = trailOf(c);
          if (escape) {
            char mapped = 0;
            if (trail < 0) {
              if (c == 'n' || c == 'N') mapped = '\n';
              if (c == 'r' || c == 'R') mapped = '\r';
              if (c == 't' || c == 'T') mapped = '\t';
            }
            if (!mapped) {
              fail(ErrorId::IllegalChar, "\\");
              break;
            }
            word += mapped;
            escapedWord = true;
          } else {
            word += static_cast<char>(c);
            if (trail >= 0) word += static_cast<char>(trail);
          }
          break;
        }
        flushWord();
        if (c == '\\') {
          escape = true;
        } else if (c == '\r') {
          // dropped
        } else if (escape) {
          // After a backslash only the letters n, r and t are taken, until a line feed ends the
          // escape. That line feed becomes a blank and the body goes on with the next line instead
          // of ending.
          if (c != '\n' || !escapedWord) {
            fail(ErrorId::IllegalChar, "\\");
            break;
          }
          escape = escapedWord = false;
          record.body += ' ';
        } else if (c == '\n') {
          record.body += ' ';
          done = true;
        } else {
          record.body += static_cast<char>(c);
        }
        break;
    }
  }
  if (!done) {
    ReportError(errors, location, ErrorId::MacroDefinitionSyntax);
    return;
  }
  if (wrapped) record.body += " END ";
  // Built-ins live in the same table, so redefining one, such as STOP, is refused as a duplicate
  // as well.
  if (!macros->IsNewMacro(record.name)) {
    ReportError(errors, location, ErrorId::DuplicateMacro, record.name.c_str());
    return;
  }
  macros->Add(record);
}

// Collects the arguments, builds the text and pushes it. `complete` becomes true when the list is
// closed or when something other than white space or "(" follows the name, so a name at the very
// end of the input is an incomplete call. A macro without parameters also takes a following "(" as
// a list, and "()" holds one empty argument.
void FormulaLexer::ExpandMacro(Location* location, const MacroRecord& record) {
  std::vector<std::string> args;
  int count = 0;
  bool complete = false;

  // An argument list starts at the first "(" after the name; line breaks
  // before it are consumed.
  bool hasList = false;
  std::string blanks;
  size_t givenBack = 0;  // blanks read after the call and given back
  for (int c = ReadChar(); c > 0; c = ReadChar()) {
    if (c == '\n') {
      location->lines(1);
      continue;
    }
    if (c == '(') {
      hasList = true;
      break;
    }
    if (IsSpace(c)) {
      blanks += static_cast<char>(c);
      continue;
    }
    GiveBack(blanks + static_cast<char>(c));
    givenBack += blanks.size();
    complete = true;
    break;
  }

  if (hasList) {
    std::string arg;
    int depth = 0;
    for (int c = ReadChar(); c > 0; c = ReadChar()) {
      if (c == '\n') {
        location->lines(1);
        continue;
      }
      if (c == '\r') continue;
      if (c == '(' || (c == ')' && depth > 0)) {
        depth += c == '(' ? 1 : -1;
        arg += static_cast<char>(c);
        continue;
      }
      // A comma splits only at depth 0: F(MAX(1,2),3) has the arguments MAX(1,2) and 3. Quotes
      // have no effect here, so a comma inside a text literal splits as well.
      if (c != ')' && (c != ',' || depth > 0)) {
        arg += static_cast<char>(c);
        continue;
      }
      ++count;
      if (count > record.paramCount) {
        ReportError(errors, location, ErrorId::MacroArgCount);
        if (c == ',') break;  // the call is abandoned
      } else {
        args.push_back(TrimBlanks(arg));
      }
      arg.clear();
      if (c == ')') {
        complete = true;
        break;
      }
    }
  }

  // Done before the checks because a faulty call is reported and still expanded, within the
  // limits: KVSAR(1) reports MacroArgCount and pushes "SAR(1,##1,##2)".
  std::string work = SubstituteArguments(record.body, args);
  if (!complete) {
    ReportError(errors, location, ErrorId::MacroExpansion);
  } else if (count != record.paramCount) {
    ReportError(errors, location, ErrorId::MacroArgCount);
  } else {
    // The count check above guarantees three arguments. Unsigned arithmetic lets large or negative
    // values wrap; RGB(255,128,0) gives 0*65536 + 128*256 + 255 = 33023.
    if (macros->IsBuiltInRgb(&record)) {
      uint32_t r = static_cast<uint32_t>(LeadingInteger(args[0]));
      uint32_t g = static_cast<uint32_t>(LeadingInteger(args[1]));
      uint32_t b = static_cast<uint32_t>(LeadingInteger(args[2]));
      work = std::to_string(static_cast<int32_t>(b * 65536u + g * 256u + r));
    }
    if (record.wrapped) {
      // A ";" after the call would follow the generated END: it is consumed.
      std::string blanksAfter;
      int c = ReadChar();
      while (c >= 0 && IsSpace(c)) {
        blanksAfter += static_cast<char>(c);
        c = ReadChar();
      }
      if (c == ';') {
        // Only line feeds that stay consumed are counted; those given back will be read again.
        for (char b : blanksAfter)
          if (b == '\n') location->lines(1);
      } else {
        if (c >= 0) blanksAfter += static_cast<char>(c);
        GiveBack(blanksAfter);
        givenBack += blanksAfter.size();
      }
    }
  }
  // Macros that call themselves more than once per expansion grow without
  // bound below the nesting limit: the text of all expansions of a formula,
  // refused ones included, is limited too, and so are the blanks read after
  // their calls and given back, which a recursive macro makes longer with
  // every call.
  if (expandedBytes > kMaxExpandedBytes) return;
  // The 1 makes an empty expansion cost something too. Once the total is over the limit, the test
  // above drops later calls without another report.
  expandedBytes += work.size() + 1 + givenBack;
  if (expandedBytes > kMaxExpandedBytes || macros->ExpansionDepth() >= kMaxExpansions) {
    ReportError(errors, location, ErrorId::MacroNesting);
    return;
  }
  macros->PushExpansion(work);
}

}  // namespace exprfront
