// Named text options read from arguments of the form name=value&name=value.
// Names are exact: case matters and blanks are kept. An mfc::CObject with its
// run-time class record "CQorCommandLineOption" (no dynamic creation).
#pragma once

#include <string>
#include <unordered_map>

#include "platform/mfc/object.h"
#include "platform/mfc/string.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CQorCommandLineOption : public mfc::CObject {
  QOR_DECLARE_DYNAMIC(CQorCommandLineOption)

 public:
  CQorCommandLineOption();
  ~CQorCommandLineOption() override = default;

  // Every item of argv is parsed (the first too). A piece that is empty, has
  // no "=" or starts with "=" is skipped; the text after the first "=" is the
  // value. Returns the number of pieces stored, replacements counted.
  int ParseCommandLine(int argc, char** argv);
  int HasOpiton(const char* name) const;
  // 1 and the value when the option is held; otherwise 0, value unchanged.
  int GetOption(const char* name, std::string& value) const;
  int GetOption(const char* name, mfc::CString& value) const;
  int AddOption(const char* name, const std::string& value);
  int AddOption(const char* name, const mfc::CString& value) { return AddOption(name, value.str()); }
  int AddOption(const char* name, const char* value) {
    return AddOption(name, std::string(value ? value : ""));
  }

 private:
  std::unordered_map<std::string, std::string> options_;
};

}  // namespace qor_base
