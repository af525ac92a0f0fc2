/*
 * Converts between JSON values and text with jsoncpp's builder classes; a failed parse comes back
 * as plain false, its error text dropped.
 */
#include "components/watchlistport/json_text_internal.h"

#include <memory>

namespace watchlistport {

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Without indentation the writer also leaves out line breaks between members.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

bool ParseJson(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // Nesting past the reader's stack limit throws instead of failing.
  try {
    return reader->parse(text.data(), text.data() + text.size(), root, &errors);
  } catch (const Json::Exception&) {
    return false;
  }
}

}  // namespace watchlistport
