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
  // The numbers and the code go into one stack buffer. Each key is copied
  // as a whole padded block of fixed size (a few plain moves), then the
  // number written over the padding.
  constexpr size_t kKeyBlock = 24;  // the longest key is 20 bytes
  struct Key {
    char text[kKeyBlock];
    size_t size;
  };
  static constexpr Key kKeys[] = {{"&start=", 7},           {"&count=", 7},
                                  {"&response_times=", 16}, {"&response_mode=", 15},
                                  {"&cache_timeout=", 15},  {"&request_timeout=", 17},
                                  {"&dc_wait_sync=", 14},   {"&ds_wait_sync=", 14},
                                  {"&id=", 4},              {"&cache_range_expand=", 20},
                                  {"&cache_field_expand=", 20}};
  const int32_t values[] = {start,         count,           response_times, response_mode,
                            cache_timeout, request_timeout, dc_wait_sync,   ds_wait_sync,
                            id,            cache_range_expand, cache_field_expand};
  static_assert(sizeof values / sizeof values[0] == sizeof kKeys / sizeof kKeys[0]);
  // Room for the last block copied whole behind the longest keys and numbers.
  char tail[sizeof kKeys / sizeof kKeys[0] * (20 + 11) + kKeyBlock + 32];
  char* at = tail;
  for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
    std::memcpy(at, kKeys[i].text, kKeyBlock);
    at += kKeys[i].size;
    at = std::to_chars(at, at + 11, values[i]).ptr;
  }
  const std::string_view code = utf8 == 1 ? "&request_code=utf-8" : "&request_code=ansi";
  std::memcpy(at, code.data(), code.size());
  at += code.size();

  // The exact length first, then every piece copied into place: one
  // block, no append steps.
  const size_t tail_size = static_cast<size_t>(at - tail);
  size_t size = service.size() + 1 + (sizeof "field=&where=" - 1) + tail_size;
  for (const auto& e : extra) size += e.first.size() + e.second.size() + 2;
  if (!fields.empty()) size += fields.size() - 1;
  for (const std::string& f : fields) size += f.size();
  if (!where.empty()) size += where.size() - 1;
  for (const WhereItem& w : where) size += w.name.size() + std::strlen(WhereOpText(w.op)) + w.value.size();
  // out may be this record's text: nothing below reads it.
  out.resize(size);
  char* p = &out[0];
  auto put = [&p](std::string_view piece) {
    std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  };
  put(service);
  *p++ = '?';
  // The query never begins with "&": the first segment goes without it.
  for (const auto& e : extra) {
    put(e.first);
    *p++ = '=';
    put(e.second);
    *p++ = '&';
  }
  put("field=");
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) *p++ = ',';
    put(fields[i]);
  }
  put("&where=");
  for (size_t i = 0; i < where.size(); ++i) {
    if (i) *p++ = ';';
    put(where[i].name);
    put(WhereOpText(where[i].op));
    put(where[i].value);
  }
  put(std::string_view(tail, tail_size));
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
