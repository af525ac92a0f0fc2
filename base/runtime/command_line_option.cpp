/*
 * Keeps options in a hash map that ParseCommandLine and AddOption fill and GetOption reads back as
 * copies.
 */
#include "base/runtime/command_line_option.h"

#include <vector>

#include "base/text/text.h"

namespace qor_base {

using mfc::CObject;
QOR_IMPLEMENT_DYNAMIC(CQorCommandLineOption, CObject)

CQorCommandLineOption::CQorCommandLineOption() : options_(17) {}

int CQorCommandLineOption::ParseCommandLine(int argc, char** argv) {
  int stored = 0;
  for (int i = 0; i < argc && argv; ++i) {
    if (!argv[i]) continue;
    std::vector<std::string> pieces;
    text::QorStrSplit('&', argv[i], pieces);
    for (const std::string& piece : pieces) {
      size_t eq = piece.find('=');
      if (eq == std::string::npos || eq == 0) continue;
      // A repeated name overwrites the earlier value. From "a=1&b=2=3&c" this stores a as "1" and
      // b as "2=3", and the call returns 2.
      options_[piece.substr(0, eq)] = piece.substr(eq + 1);
      ++stored;
    }
  }
  return stored;
}

int CQorCommandLineOption::HasOpiton(const char* name) const {
  return name && options_.count(name) ? 1 : 0;
}

int CQorCommandLineOption::GetOption(const char* name, std::string& value) const {
  if (!name) return 0;
  auto it = options_.find(name);
  if (it == options_.end()) return 0;
  value = it->second;
  return 1;
}

int CQorCommandLineOption::GetOption(const char* name, mfc::CString& value) const {
  std::string text;
  if (!GetOption(name, text)) return 0;
  value = mfc::CString(std::move(text));
  return 1;
}

int CQorCommandLineOption::AddOption(const char* name, const std::string& value) {
  // A null name is filed under the empty name, which parsing cannot store; the lookups return 0
  // for null, so it is found only by asking for "".
  options_[name ? name : ""] = value;
  return 1;
}

}  // namespace qor_base
