#include <cstdint>

#include "tools/catalogc/catalogc.h"

namespace catalogc {

namespace {

// Tagged entries: a quoted continuation as it stands, "k" + the quoted text of
// a msgid line, "v" + the quoted text of a msgstr line.
std::vector<std::string> ReadEntries(const std::string& buffer) {
  std::vector<std::string> entries;
  size_t pos = 0;
  std::string raw;
  while (ReadLine(buffer, &pos, &raw)) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (IsQuoted(line)) {
      entries.push_back(line);
      continue;
    }
    std::string lower = ToLowerCopy(line);
    if (StartsWith("msgid", lower)) {
      std::string text = Trim(line.substr(5));
      if (IsQuoted(text)) entries.push_back("k" + text);
    } else if (StartsWith("msgstr", lower)) {
      std::string text = Trim(line.substr(6));
      if (IsQuoted(text)) entries.push_back("v" + text);
    }
  }
  entries.push_back("k[]");
  return entries;
}

// The text between the two quotes, after a tag when there is one.
std::string Inner(const std::string& entry, size_t tag) {
  if (entry.size() < tag + 2) return {};
  return entry.substr(tag + 1, entry.size() - tag - 2);
}

}  // namespace

std::vector<std::string> ParsePo(const std::string& buffer) {
  enum State { kWaitKey = 1, kInKey = 2, kInValue = 3 };
  std::vector<std::string> out;
  std::string key, value;
  State state = kWaitKey;
  // A key that unescapes to nothing (such as a lone backslash) is not emitted
  // either: a zero key length ends the catalogue for its reader.
  auto emit = [&] {
    std::string k = Unescape(key);
    if (k.empty()) return;
    out.push_back(std::move(k));
    out.push_back(Unescape(value));
  };
  for (const std::string& e : ReadEntries(buffer)) {
    char tag = e[0] == '"' ? 'c' : e[0];
    switch (state) {
      case kWaitKey:
        if (tag == 'k') {
          key = Inner(e, 1);
          state = kInKey;
        }
        break;
      case kInKey:
        if (tag == 'k') {
          key = Inner(e, 1);
        } else if (tag == 'v') {
          value = Inner(e, 1);
          state = kInValue;
        } else {
          key += Inner(e, 0);
        }
        break;
      case kInValue:
        if (tag == 'k') {
          emit();
          key = Inner(e, 1);
          state = kInKey;
        } else if (tag == 'v') {
          emit();
          state = kWaitKey;
        } else {
          value += Inner(e, 0);
        }
        break;
    }
  }
  return out;
}

std::string BuildMox(const std::vector<std::string>& pairs) {
  std::string out = "mox1.0";
  auto put_len = [&out](size_t n) {
    uint32_t v = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const std::string& text : pairs) {
    put_len(text.size());
    out += text;
  }
  put_len(0);
  return out;
}

}  // namespace catalogc
