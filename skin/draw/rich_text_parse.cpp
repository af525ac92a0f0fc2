/*
 * Walks the text once from the left, turning each stretch outside the tags into a "text" element
 * and each tag into a name and a value, all copied so that the elements do not depend on the
 * caller's buffer.
 */
#include <cstring>
#include <string_view>

#include "skin/draw/rich_text_internal.h"

namespace qor_skin {

std::vector<DrawFormatText> ParseRichText(const char* text) {
  std::vector<DrawFormatText> elements;
  if (!text) return elements;
  const std::string_view s(text);
  elements.reserve(8);  // a cell's text rarely holds more
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t open = s.find("<*", pos);
    const size_t run_end = open == std::string_view::npos ? s.size() : open;
    if (run_end > pos) {
      DrawFormatText run;
      run.name_ = "text";
      run.value_ = std::string(s.substr(pos, run_end - pos));
      elements.push_back(std::move(run));
    }
    if (open == std::string_view::npos) break;
    // The search starts past the opening pair, so the star of that pair cannot also serve as the
    // star of the closing one.
    const size_t close = s.find("*>", open + 2);
    if (close == std::string_view::npos) break;
    const std::string_view tag = s.substr(open + 2, close - open - 2);
    const size_t equals = tag.find('=');
    DrawFormatText element;
    // Without an equals sign the npos count takes the whole tag as the name; "size=1=2" gives the
    // name "size" and the value "1=2".
    element.name_ = std::string(tag.substr(0, equals));
    if (equals != std::string_view::npos) element.value_ = std::string(tag.substr(equals + 1));
    elements.push_back(std::move(element));
    pos = close + 2;
  }
  return elements;
}

}  // namespace qor_skin
