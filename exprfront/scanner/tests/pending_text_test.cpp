// The pending text keeps the facts of characters taken, for the same
// character put back in its place: whatever is taken, put back, changed or
// upper-cased, its answers at every character are those of the same text
// built afresh.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "exprfront/scanner/pending_text_internal.h"

namespace exprfront_test {
namespace {

using exprfront::PendingText;
using namespace std::string_literals;

std::string Rest(PendingText text) {
  std::string rest(text.Size(), '\0');
  text.Take(rest.data(), rest.size());
  return rest;
}

// The answers at every character of `text`, from the next one on, with the
// text the IF look-ahead leaves there.
std::string Answers(PendingText text) {
  std::string answers;
  for (;;) {
    answers += text.LiteralUnclosed('\'') ? 'S' : '-';
    answers += text.LiteralUnclosed('"') ? 'D' : '-';
    answers += text.ThenBeforeStatementEnd() ? 'T' : '-';
    PendingText upper = text;
    upper.UpperToStatementEnd();
    answers += "[" + Rest(upper) + "]";
    if (text.Empty()) return answers;
    answers += text.Pop();
  }
}

void ExpectAsBuiltAfresh(const PendingText& text, const std::string& step) {
  PendingText fresh;
  fresh.PushText(Rest(text));
  EXPECT_EQ(Answers(text), Answers(fresh)) << step;
}

TEST(PendingText, AnswersAsTheSameTextBuiltAfresh) {
  // Bytes every rule names: quotes, line feeds, escapes, statement ends,
  // NUL bytes, GBK lead and trail bytes, the letters of THEN in both cases.
  const std::string alphabet = "'\"\n\\;\0tThHeEnN x\x81\xB0\x40\x7F\xFF"s;
  std::mt19937 random(15);
  auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
  for (int round = 0; round < 200; ++round) {
    PendingText text;
    std::string source;
    for (size_t n = pick(24); n > 0; --n) source += alphabet[pick(alphabet.size())];
    text.PushText(source);
    for (int step = 0; step < 30; ++step) {
      std::string taken(pick(8), '\0');
      taken.resize(text.Take(taken.data(), taken.size()));
      switch (pick(4)) {
        case 0:  // put back as taken, as flex gives back its look-ahead
          for (size_t i = taken.size(); i > 0; --i) text.Push(taken[i - 1]);
          break;
        case 1:  // put back with one character changed
          if (!taken.empty()) taken[pick(taken.size())] = alphabet[pick(alphabet.size())];
          for (size_t i = taken.size(); i > 0; --i) text.Push(taken[i - 1]);
          break;
        case 2:  // the IF look-ahead's upper case, then what was taken put back
          text.UpperToStatementEnd();
          for (size_t i = taken.size(); i > 0; --i) text.Push(taken[i - 1]);
          break;
        default: text.PushText(taken.substr(0, pick(taken.size() + 1))); break;
      }
      ExpectAsBuiltAfresh(text, "round " + std::to_string(round) + " step " + std::to_string(step));
    }
  }
}

}  // namespace
}  // namespace exprfront_test
