// Reads one value of a configuration record whose values are child elements
// taken by position: the element must carry the expected name.
#pragma once

#include <string>

class CCfgNode;

namespace qor_chart {

// When the element is not null and its name equals `name` exactly, `text`
// becomes the element's text, converted from UTF-8 to GBK, with white space
// removed at both ends (an element without text gives an empty text).
// Otherwise `text` stays as it was. Reports nothing.
void ReadNamedElementText(CCfgNode* element, const char* name, std::string& text);

}  // namespace qor_chart
