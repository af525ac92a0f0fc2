#include <charconv>
#include <string>
#include <string_view>

#include "feedhub/request/request_internal.h"

namespace feedhub {

namespace {

void AppendNumber(std::string& out, int32_t value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

}  // namespace

const std::string& Request::KeyText() const {
  if (!parsed || !key_text_.empty()) return key_text_;
  key_text_ = "service=";
  key_text_ += service;
  for (const auto& e : extra) {
    key_text_ += '&';
    key_text_ += e.first;
    key_text_ += '=';
    key_text_ += e.second;
  }
  return key_text_;
}

void Request::ToCanonical(std::string& out) const {
  out.clear();
  out.reserve(text.size() + 256);
  out += service;
  out += '?';
  for (const auto& e : extra) {
    out += '&';
    out += e.first;
    out += '=';
    out += e.second;
  }
  out += "&field=";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += fields[i];
  }
  out += "&where=";
  for (size_t i = 0; i < where.size(); ++i) {
    if (i) out += ';';
    out += where[i].name;
    out += WhereOpText(where[i].op);
    out += where[i].value;
  }
  struct Number {
    const char* key;
    int32_t value;
  } numbers[] = {{"&start=", start},
                 {"&count=", count},
                 {"&response_times=", response_times},
                 {"&response_mode=", response_mode},
                 {"&cache_timeout=", cache_timeout},
                 {"&request_timeout=", request_timeout},
                 {"&dc_wait_sync=", dc_wait_sync},
                 {"&ds_wait_sync=", ds_wait_sync},
                 {"&id=", id},
                 {"&cache_range_expand=", cache_range_expand},
                 {"&cache_field_expand=", cache_field_expand}};
  for (const Number& n : numbers) {
    out += n.key;
    AppendNumber(out, n.value);
  }
  out += utf8 == 1 ? "&request_code=utf-8" : "&request_code=ansi";
  // The query never begins with "&".
  size_t mark = out.find('?');
  if (mark != std::string::npos && mark + 1 < out.size() && out[mark + 1] == '&') out.erase(mark + 1, 1);
}

bool ToPathForm(const char* text, std::string& out) {
  if (!text || text[0] == '/') return false;
  std::string path, query;
  const std::string_view all(text);
  for (size_t from = 0; from <= all.size();) {
    size_t end = all.find('&', from);
    if (end == std::string_view::npos) end = all.size();
    std::string_view segment = all.substr(from, end - from);
    from = end + 1;
    size_t equals = segment.find('=');
    if (equals == std::string_view::npos) continue;  // a bare word or an empty segment: absent
    std::string_view key = segment.substr(0, equals), value = segment.substr(equals + 1);
    if (key.empty()) break;
    if (key == "service") {
      path += '/';
      path += value;
    } else if (key == "type") {
      path += '/';
      path += value;
      path += '?';
    } else {
      if (!query.empty()) query += '&';
      query += segment;
    }
  }
  if (path.find('?') == std::string::npos) path += '?';
  out = std::move(path);
  out += query;
  return true;
}

}  // namespace feedhub
