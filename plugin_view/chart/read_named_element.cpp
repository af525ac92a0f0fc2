/*
 * Checks the element's name first, then converts its value to GBK and trims it, assigning the
 * caller's text only at the end so that a mismatch leaves it untouched.
 */
#include "plugin_view/chart/read_named_element.h"

#include <cstring>

#include "base/config/cfg_node.h"
#include "base/text/text.h"

namespace qor_chart {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

void ReadNamedElementText(CCfgNode* element, const char* name, std::string& text) {
  if (!element || !name) return;
  const char* element_name = element->GetNodeName();
  if (!element_name || std::strcmp(element_name, name) != 0) return;
  // The text child as the document holds it, entities already decoded.
  const char* value = element->GetValue();
  std::string gbk = qor_base::text::Utf8toGb2312(value ? value : "");
  // Trimming single bytes cannot split a double-byte character, because GBK second bytes start at
  // 0x40, above every blank tested.
  size_t begin = 0, end = gbk.size();
  while (begin < end && IsBlank(gbk[begin])) ++begin;
  while (end > begin && IsBlank(gbk[end - 1])) --end;
  text = gbk.substr(begin, end - begin);
}

}  // namespace qor_chart
