// Separator searches over ANSI path text: a "\" that is the trail byte of a
// double-byte character is part of that character, not a separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/file/native_path.h"
#include "platform/text/dbcs.h"

namespace qor_base {
namespace fs {

inline size_t LastSeparator(std::string_view s) { return qor_platform::GbkFindLastOf(s, "\\/"); }

inline bool EndsWithSeparator(std::string_view s) {
  size_t p = LastSeparator(s);
  return p != std::string_view::npos && p + 1 == s.size();
}

// Drops one trailing separator.
inline std::string StripSeparator(std::string_view s) {
  std::string out(s);
  if (EndsWithSeparator(out)) out.pop_back();
  return out;
}

// Folder and entry joined as the helpers build their own paths.
inline std::string Join(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

}  // namespace fs
}  // namespace qor_base
