/*
 * Finds, counts and cuts at separators in GBK paths, and looks for wildcards in them.
 */
#include "components/watchlistport/path_text_internal.h"

#include "platform/text/dbcs.h"

namespace watchlistport {

namespace {
constexpr std::string_view kSeparators = "\\/";
}

size_t LastSeparator(std::string_view text) { return qor_platform::GbkFindLastOf(text, kSeparators); }

size_t CountSeparators(std::string_view text) {
  size_t count = 0;
  for (size_t at = qor_platform::GbkFindFirstOf(text, kSeparators); at != std::string_view::npos;
       at = qor_platform::GbkFindFirstOf(text, kSeparators, at + 1))
    ++count;
  return count;
}

std::string_view CutLastElement(std::string_view text) {
  size_t sep = LastSeparator(text);
  // "D:\ProgA" gives "D:", which has no separator and so stays as it is however often it is cut;
  // "\ProgA" also stays whole.
  return sep == std::string_view::npos || sep == 0 ? text : text.substr(0, sep);
}

// The first character does not count: "*a" gives false, "a*" true.
bool HasWildcardAfterFirst(std::string_view text) {
  return text.size() > 1 && text.find_first_of("*?", 1) != std::string_view::npos;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

}  // namespace watchlistport
