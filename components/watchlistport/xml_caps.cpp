/*
 * Walks the text from one "<" to the next without building a tree, keeping a running depth and
 * counting the attributes of each start tag. It stops with false as soon as a cap is passed.
 */
#include "components/watchlistport/xml_caps_internal.h"

namespace watchlistport {

namespace {

// The position after `close` from `from`, or the end when it is missing.
size_t After(std::string_view text, size_t from, std::string_view close) {
  // With no closing mark the rest of the text is skipped, which ends the walk.
  size_t at = text.find(close, from);
  return at == std::string_view::npos ? text.size() : at + close.size();
}

bool Opens(std::string_view text, size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

}  // namespace

bool WithinXmlCaps(std::string_view text) {
  size_t depth = 0;
  size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    if (Opens(text, i, "<!--")) {
      i = After(text, i + 4, "-->");
    } else if (Opens(text, i, "<![CDATA[")) {
      i = After(text, i + 9, "]]>");
    } else if (Opens(text, i, "<?")) {
      i = After(text, i + 2, "?>");
    } else if (Opens(text, i, "<!")) {
      i = After(text, i + 2, ">");
    } else if (Opens(text, i, "</")) {
      // Stray end tags must not take the unsigned depth below zero.
      if (depth > 0) --depth;
      i = After(text, i + 2, ">");
    } else {
      size_t attributes = 0;
      char quote = 0;
      size_t k = i + 1;
      for (; k < text.size(); ++k) {
        char c = text[k];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          if (++attributes > kMaxXmlAttributes) return false;
        } else if (c == '>') {
          break;
        }
      }
      // "<a/>" adds no depth. A tag cut off by the end of the text counts as open.
      if (k >= text.size() || text[k - 1] != '/') {
        if (++depth > kMaxXmlDepth) return false;
      }
      i = k;
    }
  }
  return true;
}

}  // namespace watchlistport
