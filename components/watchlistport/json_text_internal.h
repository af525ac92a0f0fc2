// JSON texts handed back to page script: compact, members in ascending byte
// order, one line feed at the end (the form of jsoncpp's FastWriter, which
// the component trims). Strings are GBK and pass byte for byte: FastWriter
// would take their bytes for UTF-8 and write "\u" escapes of other
// characters, so the compact form is made by the stream writer instead.
#pragma once

#include <string>

#include <jsoncpp/json/json.h>

namespace watchlistport {

std::string CompactJson(const Json::Value& value);

// Parses page text (GBK) as jsoncpp's Reader does, comments allowed and
// nesting bounded by jsoncpp's stack limit; false when it does not parse.
bool ParseJson(const std::string& text, Json::Value* root);

}  // namespace watchlistport
