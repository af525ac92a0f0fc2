// Request strings, the one way every module asks feedhub for data, and the
// parsed record of one.
//
// The key form: segments "key=value" joined by "&" ("service=quote&type=kline
// &where=obj=A&start=-10&count=10"). The path form: "/" service "/" type "?"
// and the other segments ("/quote/kline?where=obj=A&start=-10&count=10"),
// into which the exports rewrite every request (ToPathForm). A segment's key
// is the text before its first "="; there is no escaping, so a value holds no
// "&". A segment without "=" (a bare word such as "field", an empty segment
// from "&&" or a trailing "&") is taken as absent, but for the texts that
// fail below.
//
// The where value: items "name op value" separated by ";", op one of "<",
// "<=", "=", ">", ">=" ("obj=A,B;time>=20130313000000").
//
// A Request is held by shared pointer by everything that serves it; one
// thread (the kernel command thread) uses it at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace feedhub {

enum WhereOp : int32_t {
  kOpLess = 0,
  kOpLessEqual = 1,
  kOpEqual = 2,
  kOpGreater = 3,
  kOpGreaterEqual = 4
};

// "<", "<=", "=", ">", ">=" for the five codes; "" for any other.
const char* WhereOpText(int32_t op);

struct WhereItem {
  std::string name;
  int32_t op = kOpEqual;
  std::string value;
};

struct Request {
  Request() = default;
  explicit Request(std::string request_text) : text(std::move(request_text)) {}

  // Every field but the text back to the values below.
  void Reset();
  // Parses the text once (a parsed record returns true at once). False, with
  // the record reset, for an incorrect request: an empty text, a path form
  // with nothing after its "?" (such as "/quote/kline?"), a key form whose
  // first segment has no "=", and a segment "=value" with an empty key.
  bool Parse();
  // Appends the fields of one "field" value: pieces between "," (empty ones
  // too), and the piece after the last "," only when it is not empty.
  void ParseFieldList(const std::string& value);
  // Appends the where items of one "where" value; false when a run of
  // operator characters is none of the five (the items before it stay).
  bool ParseWhere(const std::string& value);

  // "service=" service, then "&key=value" for each extra parameter in key
  // order: the kind of data, without fields, conditions or range. Empty for
  // an unparsed record; made once and kept.
  const std::string& KeyText() const;
  // Hands the pieces of the key text, in order, to sink (a callable taking
  // a std::string_view), without making or keeping the text; nothing for an
  // unparsed record.
  template <typename Sink>
  void KeyPieces(Sink&& sink) const {
    if (!parsed) return;
    sink(std::string_view("service="));
    sink(std::string_view(service));
    for (const auto& e : extra) {
      sink(std::string_view("&"));
      sink(std::string_view(e.first));
      sink(std::string_view("="));
      sink(std::string_view(e.second));
    }
  }
  // The complete request, every key written: the text a data request carries
  // once it is served, and so the text the server receives. out may be this
  // record's own text: the canonical form is made from the parsed fields.
  void ToCanonical(std::string& out) const;
  // Room kept behind a text that will be rewritten in canonical form, so
  // that one block holds both: every number key with the longest number,
  // the code and the separators, which is what the canonical text adds to
  // the pieces it takes from the text (should it need more, it grows).
  static constexpr size_t kCanonicalRoom = 320;

  std::string text;  // the request string; the canonical string once served
  bool parsed = false;
  std::string service;  // "/quote/kline" from the path form; the bare value from the key form
  std::map<std::string, std::string> extra;  // unknown keys; the first value of a key wins
  std::vector<std::string> fields;           // in order, duplicates kept
  std::vector<WhereItem> where;              // in order
  int32_t start = 1;                         // first row, 1-based; -N counts from the end
  int32_t count = 0;                         // rows; 0: no limit
  int32_t response_times = 1;                // answers wanted; -1: unlimited
  int32_t response_mode = 0;                 // 0: may be matched, absorbed and merged
  int32_t cache_timeout = -1;                // seconds; -1: not given
  int32_t request_timeout = -1;              // seconds; -1: not given, 0: none
  int32_t dc_wait_sync = 0;
  int32_t ds_wait_sync = 2;
  int32_t cache_range_expand = 0;
  int32_t cache_field_expand = 0;
  int32_t utf8 = 0;  // 1: "request_code=utf-8"
  int32_t id = 0;
  bool keep_open = false;  // set by a request group on its members
  bool group_mark = false;
  bool keep_cached = false;

 private:
  // Applies one value to the key; false for an empty key.
  bool Apply(std::string_view key, std::string_view value);
  void AddFields(std::string_view value);
  bool AddWhere(std::string_view value);

  mutable std::string key_text_;
};

using RequestPtr = std::shared_ptr<Request>;

// The key form rewritten into the path form: "service" gives "/" value,
// "type" "/" value "?", every other segment is carried in order behind the
// "?". False when the text already begins with "/" (or is null): the caller
// passes it on unchanged. A segment "=value" (empty key) ends the rewrite.
bool ToPathForm(const char* text, std::string& out);

// Numbers as the C library's atoi and _atoi64 read them: leading white
// space, a sign, decimal digits up to the first other character; 0 without
// digits; held at the type's limits instead of overflowing.
int32_t TextToInt32(std::string_view text);
int64_t TextToInt64(const char* data, size_t length);

}  // namespace feedhub
