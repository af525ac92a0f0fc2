#include "base/config/rule_pattern_internal.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "base/log/qor_log.h"

namespace qor_base {
namespace rules {

namespace {

// ECMAScript's reading where PCRE2's default differs: "$" only at the very
// end, "." stops at "\r" as well as "\n", a reference to a group that has
// not matched matches nothing, "[]" and "[^]" are classes, "\u" and "\x"
// take ECMAScript's digits.
constexpr uint32_t kCompileOptions =
    PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_ALT_BSUX;

pcre2_compile_context* CompileContext() {
  static pcre2_compile_context* context = [] {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(c, PCRE2_NEWLINE_ANYCRLF);
    return c;
  }();
  return context;
}

// Read-only once made, so matches on several threads may share it.
pcre2_match_context* MatchContext() {
  static pcre2_match_context* context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, RulePattern::kMatchLimit);
    pcre2_set_depth_limit(c, RulePattern::kDepthLimit);
    pcre2_set_heap_limit(c, RulePattern::kHeapLimitKib);
    return c;
  }();
  return context;
}

}  // namespace

struct RulePattern::Code {
  pcre2_code* code;
};

RulePattern::RulePattern(Code* code, std::string expression)
    : code_(code), expression_(std::move(expression)) {}

RulePattern::~RulePattern() {
  pcre2_code_free(code_->code);
  delete code_;
}

std::shared_ptr<const RulePattern> RulePattern::Compile(const std::string& expression) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                   kCompileOptions, &error, &offset, CompileContext());
  if (!code) return nullptr;
  return std::shared_ptr<const RulePattern>(new RulePattern(new Code{code}, expression));
}

bool RulePattern::Matches(std::string_view text) const {
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(pcre2_match_data_create(1, nullptr),
                                                                      pcre2_match_data_free);
  if (!data) return false;
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                             PCRE2_ANCHORED | PCRE2_ENDANCHORED, data.get(), MatchContext());
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
      rc == PCRE2_ERROR_NOMEMORY) {
    QorLog::GetInstance()->OutputA(LogFormat(QorLog::kWarning),
                                   "rule pattern \"%.64s\" reached its match limit (%d) on a text of %zu "
                                   "bytes: no match",
                                   expression_.c_str(), rc, text.size());
  }
  return false;
}

}  // namespace rules
}  // namespace qor_base
