/*
 * Splits GBK text into tokens in one forward pass. Run alternates SkipBlanks and Next, and Next
 * picks Name, Number, String or an operator by the first character. They share pos_, line_ and
 * column_; pos_ counts bytes while column_ counts characters, so the two must move together. The
 * first Fail ends the pass, and tokens found before it stay in the list.
 */
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/dbcs.h"
#include "script/v2/lexer_internal.h"

namespace qor_script_v2 {

namespace {

struct Keyword {
  const char* text;
  Tok kind;
};

// Compared with whole names in Name, so 'ending' or 'End' stays a name.
constexpr Keyword kKeywords[] = {
    {"function", Tok::kFunction}, {"end", Tok::kEnd},     {"if", Tok::kIf},
    {"else", Tok::kElse},         {"while", Tok::kWhile}, {"break", Tok::kBreak},
    {"return", Tok::kReturn},     {"and", Tok::kAnd},     {"or", Tok::kOr},
    {"not", Tok::kNot},           {"null", Tok::kNull},   {"this", Tok::kThis},
};

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  Lexer(std::string_view text, std::vector<Token>* tokens, Diagnostics* diagnostics)
      : text_(text), tokens_(tokens), diagnostics_(diagnostics) {}

  bool Run() {
    while (true) {
      SkipBlanks();
      if (pos_ >= text_.size()) break;
      if (!Next()) return false;
    }
    Token eof;
    eof.kind = Tok::kEof;
    eof.line = line_;
    eof.column = column_;
    tokens_->push_back(std::move(eof));
    return true;
  }

 private:
  // Reading past the end gives 0, which matches no letter, digit or operator, so a lookahead at
  // pos_ + 1 needs no check of its own.
  unsigned char At(size_t pos) const {
    return pos < text_.size() ? static_cast<unsigned char>(text_[pos]) : 0;
  }
  // Bytes of the character at pos: 2 for a GBK double-byte character.
  size_t CharSize(size_t pos) const { return qor_platform::GbkCharSize(text_, pos); }
  bool IsDoubleByte(size_t pos) const { return pos < text_.size() && CharSize(pos) == 2; }
  // One call is one character: bytes is 2 for a double-byte character, yet the column grows by 1.
  void Advance(size_t bytes) {
    pos_ += bytes;
    ++column_;
  }

  // Stops at the first byte that belongs to a token. A comment is skipped up to its line feed,
  // which the next turn counts as a new line, and by whole characters, so that columns stay right.
  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const unsigned char c = At(pos_);
      if (c == '\n') {
        ++pos_;
        ++line_;
        column_ = 1;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        Advance(1);
      } else if (c == '/' && At(pos_ + 1) == '/') {
        while (pos_ < text_.size() && At(pos_) != '\n') Advance(CharSize(pos_));
      } else {
        return;
      }
    }
  }

  bool Fail(const char* text, int line, int column) {
    diagnostics_->push_back(Diagnostic{text, line, column});
    return false;
  }

  // Must be called before pos_ and column_ move, as it records where the token begins.
  Token Start(Tok kind) const {
    Token t;
    t.kind = kind;
    t.line = line_;
    t.column = column_;
    return t;
  }

  bool Next() {
    const unsigned char c = At(pos_);
    if (IsAsciiLetter(c) || c == '_' || IsDoubleByte(pos_)) return Name();
    if (IsDigit(c)) return Number();
    if (c == '\'') return String();
    // kEof is a placeholder that a case below replaces; the default case returns before the token
    // is stored. A '/' here is a division, as SkipBlanks has consumed comments.
    Token t = Start(Tok::kEof);
    size_t bytes = 1;
    switch (c) {
      case '(': t.kind = Tok::kLParen; break;
      case ')': t.kind = Tok::kRParen; break;
      case '{': t.kind = Tok::kLBrace; break;
      case '}': t.kind = Tok::kRBrace; break;
      case '[': t.kind = Tok::kLBracket; break;
      case ']': t.kind = Tok::kRBracket; break;
      case ',': t.kind = Tok::kComma; break;
      case ';': t.kind = Tok::kSemicolon; break;
      case '.': t.kind = Tok::kDot; break;
      case '=': t.kind = Tok::kAssign; break;
      case '+': t.kind = Tok::kPlus; break;
      case '-': t.kind = Tok::kMinus; break;
      case '*': t.kind = Tok::kStar; break;
      case '/': t.kind = Tok::kSlash; break;
      case '<':
        // The longer operators are tried first: '<>' and '<=' are one token, but '< =' with a
        // blank gives two.
        if (At(pos_ + 1) == '>') {
          t.kind = Tok::kNe;
          bytes = 2;
        } else if (At(pos_ + 1) == '=') {
          t.kind = Tok::kLe;
          bytes = 2;
        } else {
          t.kind = Tok::kLt;
        }
        break;
      case '>':
        if (At(pos_ + 1) == '=') {
          t.kind = Tok::kGe;
          bytes = 2;
        } else {
          t.kind = Tok::kGt;
        }
        break;
      default: return Fail("无效的字符", line_, column_);
    }
    pos_ += bytes;
    // Operators are ASCII, so bytes and columns agree here.
    column_ += static_cast<int>(bytes);
    tokens_->push_back(std::move(t));
    return true;
  }

  bool Name() {
    Token t = Start(Tok::kName);
    const size_t first = pos_;
    while (pos_ < text_.size()) {
      const unsigned char c = At(pos_);
      if (IsAsciiLetter(c) || IsDigit(c) || c == '_') {
        Advance(1);
      } else if (IsDoubleByte(pos_)) {
        Advance(2);
      } else {
        break;
      }
    }
    t.text.assign(text_.substr(first, pos_ - first));
    for (const Keyword& k : kKeywords) {
      if (t.text == k.text) {
        t.kind = k.kind;
        t.text.clear();
        break;
      }
    }
    tokens_->push_back(std::move(t));
    return true;
  }

  bool Number() {
    Token t = Start(Tok::kInt);
    const size_t first = pos_;
    uint64_t value = 0;
    bool too_large = false;
    while (IsDigit(At(pos_))) {
      const unsigned digit = At(pos_) - '0';
      // Tests the limit before multiplying: 922337203685477580 followed by 7 gives INT64_MAX and
      // passes, while followed by 8 it is too large. This is recorded rather than reported at
      // once, because the digits may prove to be the whole part of a decimal.
      if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) too_large = true;
      value = value * 10 + digit;
      Advance(1);
    }
    // A point belongs to the number if a digit follows it: '1.5' is one number, while '1.' gives
    // the integer 1 and leaves the point for Next.
    if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) {
      Advance(1);
      while (IsDigit(At(pos_))) Advance(1);
      // strtof needs a terminated string, which a view into the text does not give.
      const std::string digits(text_.substr(first, pos_ - first));
      t.kind = Tok::kFloat;
      t.float_value = std::strtof(digits.c_str(), nullptr);
    } else {
      if (too_large) return Fail("整数超出范围", t.line, t.column);
      t.int_value = static_cast<int64_t>(value);
    }
    // Refuses '12ab' at column 3, where the name begins, instead of yielding a number and a name.
    if (IsAsciiLetter(At(pos_)) || At(pos_) == '_' || IsDoubleByte(pos_))
      return Fail("数字后面不能紧跟名称", line_, column_);
    tokens_->push_back(std::move(t));
    return true;
  }

  bool String() {
    Token t = Start(Tok::kString);
    Advance(1);  // the opening quote
    while (true) {
      // Reported at the opening quote, since the end of the line says little about where the
      // string began.
      if (pos_ >= text_.size() || At(pos_) == '\n' || At(pos_) == '\r')
        return Fail("字符串缺少结束的单引号", t.line, t.column);
      const unsigned char c = At(pos_);
      if (c == '\'') {
        Advance(1);
        break;
      }
      const size_t size = CharSize(pos_);
      if (size == 2) {
        t.text.append(text_.substr(pos_, 2));
        Advance(2);
      } else if (c == '\\' && (At(pos_ + 1) == '\'' || At(pos_ + 1) == '\\')) {
        // The escape yields one character but takes two columns, hence two steps: the source
        // 'it\'s' gives it's.
        t.text.push_back(static_cast<char>(At(pos_ + 1)));
        Advance(1);
        Advance(1);
      } else {
        t.text.push_back(static_cast<char>(c));
        Advance(1);
      }
    }
    tokens_->push_back(std::move(t));
    return true;
  }

  std::string_view text_;
  std::vector<Token>* tokens_;
  Diagnostics* diagnostics_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace

const char* TokenName(Tok kind) {
  switch (kind) {
    case Tok::kEof: return "文本结尾";
    case Tok::kName: return "名称";
    case Tok::kInt:
    case Tok::kFloat: return "数字";
    case Tok::kString: return "字符串";
    case Tok::kFunction: return "'function'";
    case Tok::kEnd: return "'end'";
    case Tok::kIf: return "'if'";
    case Tok::kElse: return "'else'";
    case Tok::kWhile: return "'while'";
    case Tok::kBreak: return "'break'";
    case Tok::kReturn: return "'return'";
    case Tok::kAnd: return "'and'";
    case Tok::kOr: return "'or'";
    case Tok::kNot: return "'not'";
    case Tok::kNull: return "'null'";
    case Tok::kThis: return "'this'";
    case Tok::kLParen: return "'('";
    case Tok::kRParen: return "')'";
    case Tok::kLBrace: return "'{'";
    case Tok::kRBrace: return "'}'";
    case Tok::kLBracket: return "'['";
    case Tok::kRBracket: return "']'";
    case Tok::kComma: return "','";
    case Tok::kSemicolon: return "';'";
    case Tok::kDot: return "'.'";
    case Tok::kAssign: return "'='";
    case Tok::kNe: return "'<>'";
    case Tok::kLt: return "'<'";
    case Tok::kGt: return "'>'";
    case Tok::kLe: return "'<='";
    case Tok::kGe: return "'>='";
    case Tok::kPlus: return "'+'";
    case Tok::kMinus: return "'-'";
    case Tok::kStar: return "'*'";
    case Tok::kSlash: return "'/'";
  }
  // Reached only by a kind without a case above.
  return "?";
}

bool Lex(std::string_view text, std::vector<Token>* tokens, Diagnostics* diagnostics) {
  return Lexer(text, tokens, diagnostics).Run();
}

}  // namespace qor_script_v2
