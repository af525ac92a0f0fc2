/*
 * Cuts a text into views without copying it, and compares the end of a text with a tail. The views
 * point into the caller's bytes, which must outlive them.
 */
#include "feedhub/util/text_split_internal.h"

#include <algorithm>
#include <cstring>

#include "platform/text/dbcs.h"

namespace datamodule_util {

int SplitByChar(unsigned length, const char* text, std::vector<std::string_view>& views, char separator) {
  // A null text adds nothing, not even an empty view.
  if (!text) return static_cast<int>(views.size());
  std::string_view all(text, length);
  // Separators are searched for up to the first zero byte only.
  std::string_view searched = all.substr(0, std::min<size_t>(all.find('\0'), all.size()));
  size_t pos = 0;
  for (;;) {
    size_t hit =
        pos <= searched.size() ? qor_platform::GbkFind(searched, separator, pos) : std::string_view::npos;
    if (hit == std::string_view::npos) {
      // For "a,b," the hits are 1 and 3, so pos ends at 4, the size, and substr(4) gives the empty
      // last view.
      views.push_back(all.substr(pos));
      break;
    }
    views.push_back(all.substr(pos, hit - pos));
    pos = hit + 1;
  }
  return static_cast<int>(views.size());
}

bool EndsWith(unsigned n, const std::string& text, const char* tail) {
  if (text.size() < n || (n && !tail)) return false;
  // memcmp does not stop at a zero byte, so tail must hold at least n bytes.
  return std::memcmp(text.data() + text.size() - n, tail, n) == 0;
}

}  // namespace datamodule_util
