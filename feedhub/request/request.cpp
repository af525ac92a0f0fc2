#include "feedhub/request/request_internal.h"

#include <climits>

namespace feedhub {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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
  std::string keep = std::move(text);
  *this = Request();
  text = std::move(keep);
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
    } else if (c == '?' && key == "service" && (has_equals || (path_form && segment == 0))) {
      Apply(key, t.substr(value_at, i - value_at));
      key = std::string_view();
      segment = value_at = query_at = i + 1;
      has_equals = false;
    } else if (c == '&') {
      if (has_equals) {
        if (!Apply(key, t.substr(value_at, i - value_at))) return fail();
        if (key == "service") key = std::string_view();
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
  // Integer keys, each with the field it sets.
  struct Number {
    std::string_view key;
    int32_t Request::*field;
  };
  static const Number kNumbers[] = {
      {"start", &Request::start},
      {"count", &Request::count},
      {"response_times", &Request::response_times},
      {"__repeat", &Request::response_times},
      {"response_mode", &Request::response_mode},
      {"cache_timeout", &Request::cache_timeout},
      {"__timeout", &Request::cache_timeout},
      {"request_timeout", &Request::request_timeout},
      {"dc_wait_sync", &Request::dc_wait_sync},
      {"ds_wait_sync", &Request::ds_wait_sync},
      {"id", &Request::id},
      {"cache_range_expand", &Request::cache_range_expand},
      {"cache_field_expand", &Request::cache_field_expand},
  };
  if (key == "service") {
    service.assign(value);
  } else if (key == "field" || key == "_fids") {
    AddFields(value);
  } else if (key == "where") {
    AddWhere(value);  // a bad operator only cuts the where value short
  } else if (key == "request_code") {
    utf8 = value == "utf-8" ? 1 : 0;
  } else if (key == "_code") {
    where.push_back(WhereItem{"obj", kOpEqual, std::string(value)});
  } else if (key == "_startdate") {
    where.push_back(WhereItem{"time", kOpGreaterEqual, std::string(value)});
  } else if (key == "_enddate") {
    where.push_back(WhereItem{"time", kOpLessEqual, std::string(value)});
  } else {
    for (const Number& number : kNumbers) {
      if (key == number.key) {
        this->*number.field = TextToInt32(value);
        return true;
      }
    }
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
  enum { kName, kOperator, kValue } state = kName;
  size_t item = 0, op_at = 0, value_at = 0;
  std::string_view name;
  int32_t op = kOpEqual;
  const size_t n = value.size();
  for (size_t i = 0; i <= n; ++i) {
    const char c = i < n ? value[i] : ';';
    if (IsOperatorChar(c)) {
      // The first run ends the name; a later run inside the value starts the
      // operator again, with the name running up to it.
      if (state != kOperator) {
        name = value.substr(item, i - item);
        op_at = i;
        state = kOperator;
      }
      continue;
    }
    if (state == kOperator) {
      op = OperatorCode(value.substr(op_at, i - op_at));
      if (op < 0) return false;
      value_at = i;
      state = kValue;
    }
    if (c == ';') {
      if (state == kValue && !name.empty())
        where.push_back(
            WhereItem{std::string(name), op, std::string(value.substr(value_at, i - value_at))});
      // Text without an operator is no item.
      item = i + 1;
      state = kName;
    }
  }
  return true;
}

}  // namespace feedhub
