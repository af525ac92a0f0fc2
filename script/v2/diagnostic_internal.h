// One compile error of the second script language: its GBK text and where
// it was found (lines and columns from 1; a GBK double-byte character is one
// column). The stages append to a list; the compile driver reports each.
#pragma once

#include <string>
#include <vector>

namespace qor_script_v2 {

struct Diagnostic {
  std::string text;
  int line = 0;
  int column = 0;
};

using Diagnostics = std::vector<Diagnostic>;

// Reports past this many are dropped, and a last one says so.
constexpr size_t kMaxDiagnostics = 50;

}  // namespace qor_script_v2
