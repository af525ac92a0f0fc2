// The importer's configuration "imptstk.xml": one source per child element
// of the document's first element, in order, with the attributes "Name",
// "fdir" and "ftype" (a parser number, 1 to 6; any other gives no parser),
// and one finder per child of a source that has a non-empty "path" (its
// path "fdir" + "path") with its "depth" (0 when absent). Attribute names
// are matched exactly; element names play no role. Texts are GBK, taken
// byte for byte. The file is read whole below kMaxWatchListFileBytes and
// within the XML caps (xml_caps_internal.h) before TinyXML parses it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/watchlistport/source_matcher_internal.h"

namespace watchlistport {

using SourceList = std::vector<std::unique_ptr<CSelfSelStocksMatcher>>;

// The sources of an XML text; none when it is beyond the caps, does not
// parse or has no element.
SourceList ParseImporterConfig(std::string_view text);

// The sources of `folder` + "\imptstk.xml"; none when it cannot be read.
SourceList LoadImporterConfig(const std::string& folder);

}  // namespace watchlistport
