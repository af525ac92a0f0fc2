/*
 * Turns the parameter text of a format function into an object the function can ask: either the
 * text as it stands, or a JSON object flattened to a text map for lookup by key.
 */
#include <jsoncpp/json/json.h>

#include <memory>
#include <sstream>

#include "core/format/func_param_internal.h"

namespace qor_core {

bool CFuncParam_String::Parse(const char* text) {
  text_ = text ? text : "";
  return true;
}

bool CFuncParam_Directory::Parse(const char* text) {
  // Cleared before anything can fail, so a failed parse leaves no entries of an earlier one.
  values_.clear();
  if (!text) return false;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  const char* end = text + std::char_traits<char>::length(text);
  if (!reader->parse(text, end, &root, nullptr) || !root.isObject()) return false;
  for (const std::string& name : root.getMemberNames()) {
    const Json::Value& value = root[name];
    if (value.isString()) {
      values_[name] = value.asString();
    } else if (value.isNull()) {
      values_[name] = std::string();
    } else {
      // Numbers, booleans, arrays and objects are kept as compact JSON, for example [1,2] for an
      // array of two numbers.
      Json::StreamWriterBuilder writer;
      writer["indentation"] = "";
      values_[name] = Json::writeString(writer, value);
    }
  }
  return true;
}

const std::string* CFuncParam_Directory::Find(const std::string& key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

}  // namespace qor_core
