// Caps checked on an XML text before TinyXML parses it: TinyXML recurses
// once per nested element (a deep document would run the stack out) and
// looks every new attribute up among those of its element (quadratic in
// their number). The scan over-counts rather than under-counts: it takes
// every "<" that is not a comment, CDATA, declaration or end tag for a start
// tag, and every "=" outside quotes in a tag for an attribute.
#pragma once

#include <cstddef>
#include <string_view>

namespace watchlistport {

constexpr size_t kMaxXmlDepth = 256;
constexpr size_t kMaxXmlAttributes = 256;  // of one element

// True when no element lies deeper than kMaxXmlDepth and none has more
// than kMaxXmlAttributes attributes.
bool WithinXmlCaps(std::string_view text);

}  // namespace watchlistport
