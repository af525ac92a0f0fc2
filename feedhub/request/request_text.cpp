#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "feedhub/request/request_internal.h"

namespace feedhub {

const std::string& Request::KeyText() const {
  if (!parsed || !key_text_.empty()) return key_text_;
  KeyPieces([this](std::string_view piece) { key_text_ += piece; });
  return key_text_;
}

void Request::ToCanonical(std::string& out) const {
  // The numbers and the code go into one stack buffer, each key copied
  // whole: the longest key with the longest number and the code fit.
  struct Number {
    std::string_view key;
    int32_t value;
  };
  const Number numbers[] = {{"&start=", start},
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
  constexpr size_t kNumberSpace = 32;  // a key of at most 20 bytes, a number of at most 11
  char tail[sizeof numbers / sizeof numbers[0] * kNumberSpace + 32];
  char* at = tail;
  for (const Number& n : numbers) {
    std::memcpy(at, n.key.data(), n.key.size());
    at = std::to_chars(at + n.key.size(), at + n.key.size() + 11, n.value).ptr;
  }
  const std::string_view code = utf8 == 1 ? "&request_code=utf-8" : "&request_code=ansi";
  std::memcpy(at, code.data(), code.size());
  at += code.size();

  size_t size = service.size() + sizeof "?&field=&where=" + static_cast<size_t>(at - tail);
  for (const auto& e : extra) size += e.first.size() + e.second.size() + 2;
  for (const std::string& f : fields) size += f.size() + 1;
  for (const WhereItem& w : where) size += w.name.size() + w.value.size() + 3;
  out.clear();
  out.reserve(size);
  out += service;
  out += '?';
  // The query never begins with "&": the first segment goes without it.
  bool first = true;
  auto segment = [&out, &first](std::string_view key) {
    out.append(first ? key.substr(1) : key);
    first = false;
  };
  for (const auto& e : extra) {
    segment("&");
    out += e.first;
    out += '=';
    out += e.second;
  }
  segment("&field=");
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
  out.append(tail, static_cast<size_t>(at - tail));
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
