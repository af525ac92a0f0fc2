// The regular expression of an "=" rule condition: ECMAScript syntax, a
// match of the whole text, case-sensitive, on the text's bytes.
//
// Matching runs on PCRE2, whose matcher keeps its backtracking on the heap
// rather than the stack, under fixed limits: however long the text (a cell
// of a data answer comes from outside), a match costs at most kMatchLimit
// steps and kHeapLimitKib of memory. A match that reaches a limit counts as
// no match and writes one warning line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qor_base {
namespace rules {

class RulePattern {
 public:
  static constexpr unsigned kMatchLimit = 10'000'000;
  static constexpr unsigned kDepthLimit = 100'000;
  static constexpr unsigned kHeapLimitKib = 16 * 1024;

  // Null when the text is no valid expression.
  static std::shared_ptr<const RulePattern> Compile(const std::string& expression);
  ~RulePattern();

  // Whether the whole text matches; false too when a limit was reached.
  bool Matches(std::string_view text) const;

  RulePattern(const RulePattern&) = delete;
  RulePattern& operator=(const RulePattern&) = delete;

 private:
  struct Code;
  explicit RulePattern(Code* code, std::string expression);
  Code* code_;
  std::string expression_;
};

}  // namespace rules
}  // namespace qor_base
