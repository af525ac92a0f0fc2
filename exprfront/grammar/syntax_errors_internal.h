// The English texts of syntax errors, built from the terminals' own names.
#pragma once

#include <string>
#include <vector>

#include "exprfront/error_output.h"
#include "exprfront/location_internal.h"

namespace exprfront {

// A terminal's name as a message prints it: the quotes of a quoted name are
// dropped unless the name holds a quote, a comma or a lone backslash.
std::string TokenName(const std::string& name);

// "syntax error", then ", unexpected X" for the lookahead symbol (-1: none)
// and ", expecting A or B ..." for up to four expected symbols.
std::string SyntaxErrorText(int unexpected, const std::vector<int>& expected);

// Reports a syntax error as code 0x1001 at `location`.
void ReportSyntaxError(IErrorOutput* errors, const Location& location, const std::string& message);

}  // namespace exprfront
