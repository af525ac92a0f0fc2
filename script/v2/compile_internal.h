// One compile of the second script language: source bytes to a Module.
// A text that starts with a UTF-8 mark is converted to GBK first; any other
// is taken as GBK. Then lexer, parser, semantic check and IR builder. No
// input overruns the stack or crashes it; every error is a diagnostic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/v2/code_internal.h"
#include "script/v2/diagnostic_internal.h"

namespace qor_script_v2 {

// Source texts and files above this are refused.
constexpr uint64_t kMaxSourceBytes = 8u << 20;

// The text as GBK: without and converted from a leading UTF-8 mark.
std::string SourceToGbk(std::string_view bytes);

// The module, or null with at least one diagnostic. std::bad_alloc passes.
std::unique_ptr<Module> CompileModule(std::string_view source, const std::string& name,
                                      Diagnostics* diagnostics);

}  // namespace qor_script_v2
