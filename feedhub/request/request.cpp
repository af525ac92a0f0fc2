#include "feedhub/request/request_internal.h"

#include <climits>
#include <cstring>

namespace feedhub {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text equals the literal; the length is known here, so the compare
// is a few plain loads.
template <size_t N>
bool Is(std::string_view text, const char (&literal)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

bool IsOperatorChar(char c) { return c == '<' || c == '=' || c == '>'; }

// The characters the parse acts on; it passes over every other one.
struct SeparatorTable {
  constexpr SeparatorTable() : is{} {
    is[static_cast<unsigned char>('=')] = true;
    is[static_cast<unsigned char>('?')] = true;
    is[static_cast<unsigned char>('&')] = true;
  }
  bool is[256];
};
constexpr SeparatorTable kSeparators;

// The characters that end a name or a value inside a where value.
struct WhereMarkTable {
  constexpr WhereMarkTable() : is{} {
    is[static_cast<unsigned char>('<')] = true;
    is[static_cast<unsigned char>('=')] = true;
    is[static_cast<unsigned char>('>')] = true;
    is[static_cast<unsigned char>(';')] = true;
  }
  bool is[256];
};
constexpr WhereMarkTable kWhereMarks;

// The code of an operator run; -1 for a run that is none of the five.
int32_t OperatorCode(std::string_view run) {
  if (run == "<") return kOpLess;
  if (run == "<=") return kOpLessEqual;
  if (run == "=") return kOpEqual;
  if (run == ">") return kOpGreater;
  if (run == ">=") return kOpGreaterEqual;
  return -1;
}

}  // namespace

int64_t TextToInt64(const char* data, size_t length) {
  size_t i = 0;
  while (i < length && IsSpace(data[i])) ++i;
  bool negative = false;
  if (i < length && (data[i] == '+' || data[i] == '-')) negative = data[i++] == '-';
  // Accumulated as a negative number, which reaches INT64_MIN.
  int64_t value = 0;
  for (; i < length && data[i] >= '0' && data[i] <= '9'; ++i) {
    int digit = data[i] - '0';
    if (value < (INT64_MIN + digit) / 10) {
      value = INT64_MIN;
      while (i < length && data[i] >= '0' && data[i] <= '9') ++i;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == INT64_MIN ? INT64_MAX : -value;
}

int32_t TextToInt32(std::string_view text) {
  int64_t v = TextToInt64(text.data(), text.size());
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

const char* WhereOpText(int32_t op) {
  switch (op) {
    case kOpLess: return "<";
    case kOpLessEqual: return "<=";
    case kOpEqual: return "=";
    case kOpGreater: return ">";
    case kOpGreaterEqual: return ">=";
    default: return "";
  }
}

void Request::Reset() {
  // Field by field, to the values the declarations give: a fresh record,
  // which is what a parse usually meets, costs a few stores. A field added
  // to the record is added here too (the size check below reminds).
  // Three strings, the map, two vectors, twelve numbers and two runs of
  // flags, each padded to eight bytes.
  static_assert(sizeof(Request) == 3 * sizeof(std::string) + sizeof extra + sizeof fields + sizeof where +
                                       12 * sizeof(int32_t) + 2 * 8,
                "a new field of Request: reset it here");
  parsed = false;
  service.clear();
  extra.clear();
  fields.clear();
  where.clear();
  start = 1;
  count = 0;
  response_times = 1;
  response_mode = 0;
  cache_timeout = -1;
  request_timeout = -1;
  dc_wait_sync = 0;
  ds_wait_sync = 2;
  cache_range_expand = 0;
  cache_field_expand = 0;
  utf8 = 0;
  id = 0;
  keep_open = false;
  group_mark = false;
  keep_cached = false;
  key_text_.clear();
}

bool Request::Parse() {
  if (parsed) return true;
  Reset();
  const std::string_view t = text;
  const size_t n = t.size();
  const bool path_form = n > 0 && t[0] == '/';
  std::string_view key = path_form ? std::string_view("service") : std::string_view();
  size_t segment = 0;   // where the current segment starts
  size_t value_at = 0;  // where its value starts
  bool has_equals = false;
  size_t query_at = n + 1;  // just after the "?" that ended the service
  auto fail = [this] {
    Reset();
    return false;
  };
  for (size_t i = 0; i <= n; ++i) {
    while (i < n && !kSeparators.is[static_cast<unsigned char>(t[i])]) ++i;
    const char c = i < n ? t[i] : '&';
    if (c == '=' && i < n) {
      if (!has_equals) {
        has_equals = true;
        key = t.substr(segment, i - segment);
        value_at = i + 1;
      }
    } else if (c == '?' && Is(key, "service") && (has_equals || (path_form && segment == 0))) {
      Apply(key, t.substr(value_at, i - value_at));
      key = std::string_view();
      segment = value_at = query_at = i + 1;
      has_equals = false;
    } else if (c == '&') {
      if (has_equals) {
        if (!Apply(key, t.substr(value_at, i - value_at))) return fail();
        if (Is(key, "service")) key = std::string_view();
      } else if (path_form && segment == 0) {
        Apply(key, t.substr(0, i));  // the path without a "?"
        key = std::string_view();
      } else if (n == 0 || (!path_form && segment == 0) || (segment == query_at && i == n)) {
        // An empty text, a key form that starts with a bare word, a path
        // with nothing after its "?".
        return fail();
      }
      // Any other segment without "=" is taken as absent.
      segment = value_at = i + 1;
      has_equals = false;
    }
  }
  if (start == 0) start = 1;
  parsed = true;
  return true;
}

bool Request::Apply(std::string_view key, std::string_view value) {
  if (key.empty()) return false;
  // The keys by length, so that a key meets only the few of its own length.
  int32_t Request::*number = nullptr;
  switch (key.size()) {
    case 2:
      if (Is(key, "id")) number = &Request::id;
      break;
    case 5:
      if (Is(key, "where")) {
        AddWhere(value);  // a bad operator only cuts the where value short
        return true;
      }
      if (Is(key, "start")) {
        number = &Request::start;
      } else if (Is(key, "count")) {
        number = &Request::count;
      } else if (Is(key, "field") || Is(key, "_fids")) {
        AddFields(value);
        return true;
      } else if (Is(key, "_code")) {
        where.push_back(WhereItem{"obj", kOpEqual, std::string(value)});
        return true;
      }
      break;
    case 7:
      if (Is(key, "service")) {
        service.assign(value);
        return true;
      }
      break;
    case 8:
      if (Is(key, "__repeat")) {
        number = &Request::response_times;
      } else if (Is(key, "_enddate")) {
        where.push_back(WhereItem{"time", kOpLessEqual, std::string(value)});
        return true;
      }
      break;
    case 9:
      if (Is(key, "__timeout")) number = &Request::cache_timeout;
      break;
    case 10:
      if (Is(key, "_startdate")) {
        where.push_back(WhereItem{"time", kOpGreaterEqual, std::string(value)});
        return true;
      }
      break;
    case 12:
      if (Is(key, "request_code")) {
        utf8 = Is(value, "utf-8") ? 1 : 0;
        return true;
      }
      if (Is(key, "dc_wait_sync")) {
        number = &Request::dc_wait_sync;
      } else if (Is(key, "ds_wait_sync")) {
        number = &Request::ds_wait_sync;
      }
      break;
    case 13:
      if (Is(key, "response_mode")) {
        number = &Request::response_mode;
      } else if (Is(key, "cache_timeout")) {
        number = &Request::cache_timeout;
      }
      break;
    case 14:
      if (Is(key, "response_times")) number = &Request::response_times;
      break;
    case 15:
      if (Is(key, "request_timeout")) number = &Request::request_timeout;
      break;
    case 18:
      if (Is(key, "cache_range_expand")) {
        number = &Request::cache_range_expand;
      } else if (Is(key, "cache_field_expand")) {
        number = &Request::cache_field_expand;
      }
      break;
    default: break;
  }
  if (number) {
    this->*number = TextToInt32(value);
  } else {
    extra.emplace(key, value);  // the first value of a key wins
  }
  return true;
}

void Request::ParseFieldList(const std::string& value) { AddFields(value); }

void Request::AddFields(std::string_view value) {
  size_t from = 0;
  for (size_t comma; (comma = value.find(',', from)) != std::string_view::npos; from = comma + 1)
    fields.emplace_back(value.substr(from, comma - from));
  if (from < value.size()) fields.emplace_back(value.substr(from));
}

bool Request::ParseWhere(const std::string& value) { return AddWhere(value); }

bool Request::AddWhere(std::string_view value) {
  const size_t n = value.size();
  for (size_t item = 0; item <= n;) {
    // One item runs to the next ";". Its name runs up to its last operator
    // run (a later run inside the value starts the operator again); every
    // run must be one of the five.
    size_t i = item;
    size_t op_at = std::string_view::npos, value_at = 0;
    int32_t op = kOpEqual;
    for (;;) {
      while (i < n && !kWhereMarks.is[static_cast<unsigned char>(value[i])]) ++i;
      if (i == n || value[i] == ';') break;
      const size_t run = i;
      while (i < n && IsOperatorChar(value[i])) ++i;
      op = OperatorCode(value.substr(run, i - run));
      if (op < 0) return false;
      op_at = run;
      value_at = i;
    }
    // Text without an operator is no item, nor is one without a name.
    if (op_at != std::string_view::npos && op_at > item)
      where.push_back(WhereItem{std::string(value.substr(item, op_at - item)), op,
                                std::string(value.substr(value_at, i - value_at))});
    item = i + 1;
  }
  return true;
}

}  // namespace feedhub
