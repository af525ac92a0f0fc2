/*
 * Builds the text of a syntax error from terminal numbers and hands it to the error output.
 * SyntaxErrorText passes each terminal's name through TokenName before joining them, and
 * ReportSyntaxError adds the location and a fixed error id.
 */
#include "exprfront/grammar/syntax_errors_internal.h"

#include "exprfront/errors_internal.h"
#include "exprfront/scanner/token_internal.h"

namespace exprfront {

std::string TokenName(const std::string& name) {
  if (name.empty() || name[0] != '"') return name;
  std::string out;
  for (size_t i = 1; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\'' || c == ',') return name;
    if (c == '\\') {
      // A lone backslash, as in a quoted \n, returns the whole name with its quotes.
      if (i + 1 >= name.size() || name[i + 1] != '\\') return name;
      out += '\\';
      ++i;
    } else if (c == '"') {
      return out;
    } else {
      out += c;
    }
  }
  return name;
}

std::string SyntaxErrorText(int unexpected, const std::vector<int>& expected) {
  std::string text = "syntax error";
  if (unexpected < 0) return text;
  text += ", unexpected " + TokenName(TerminalName(unexpected));
  // Five or more expected terminals are left out altogether, not cut to four.
  if (expected.empty() || expected.size() > 4) return text;
  for (size_t i = 0; i < expected.size(); ++i)
    text += (i == 0 ? ", expecting " : " or ") + TokenName(TerminalName(expected[i]));
  return text;
}

void ReportSyntaxError(IErrorOutput* errors, const Location& location, const std::string& message) {
  ReportError(errors, &location, ErrorId::Message, message.c_str());
}

}  // namespace exprfront
