// The reader of the indicator store's documents (docs/formats/indicator-store.md):
// the records of one configuration document, checked as they are read.
//
// A record that breaks a rule (no name or a name too long, a kind other than
// 2, 3 and 4, a parameter without a name, with a name it repeats, or with
// numbers that a run environment refuses, too many parameters, no script, a
// LuaJIT file name that is not a plain name ending ".lua", a text over its
// bound) is skipped with one log line naming the document and the record;
// the records around it are read. Reference values past the seventh are
// dropped, also with a log line. The first record of a name wins within one
// document. Nothing is trusted of the document: every count and length is
// bounded before it is used.
//
// Threads: any thread, on a document that no other thread changes meanwhile.
#pragma once

#include <string>
#include <vector>

#include "base/config/config.h"
#include "qor_script_export.h"
#include "script/indicators/indicator_def.h"

namespace qor_formula_v2 {

struct IndicatorStoreLimits {
  static constexpr size_t kMaxRecords = 4096;
  static constexpr size_t kMaxNameBytes = 64;
  static constexpr size_t kMaxParamNameBytes = 32;
  static constexpr size_t kMaxFormulaBytes = 64 * 1024;
  static constexpr size_t kMaxLuaFileBytes = 128;
};

// Appends the valid records of the document to out; source names the
// document in log lines. Returns how many were appended (0 for a null
// document, one without root, or a root other than "indicators").
QOR_SCRIPT_API size_t ReadIndicatorStore(CConfig* document, const char* source,
                                         std::vector<IndicatorDef>& out);

// Whether the text is a LuaJIT file name the store accepts: 1 to 128 bytes
// of letters, digits, "_", "-" and ".", not beginning with ".", ending with
// ".lua" in any letter case.
QOR_SCRIPT_API bool IsIndicatorFileName(const std::string& name);

}  // namespace qor_formula_v2
