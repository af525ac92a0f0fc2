#include <cstdint>
#include <string_view>

#include "platform/bytes/little_endian.h"
#include "tools/catalogc/catalogc.h"

namespace catalogc {

namespace {

// One recognised line: the text between the quotes of a msgid line ('k'), a
// msgstr line ('v') or a quoted continuation ('c').
struct Entry {
  char tag;
  std::string_view text;
};

std::string_view Inner(std::string_view quoted) { return quoted.substr(1, quoted.size() - 2); }

// Compares the start of a line with a lower-case keyword, lowering A to Z only.
bool KeywordAt(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != keyword[i]) return false;
  }
  return true;
}

// The entry list of a buffer, ending with the sentinel key.
std::vector<Entry> ReadEntries(std::string_view buffer) {
  std::vector<Entry> entries;
  size_t pos = 0;
  std::string_view raw;
  while (ReadLine(buffer, &pos, &raw)) {
    std::string_view line = TrimView(raw);
    if (line.empty() || line[0] == '#') continue;
    if (IsQuoted(line)) {
      entries.push_back({'c', Inner(line)});
    } else if (KeywordAt(line, "msgid")) {
      std::string_view text = TrimView(line.substr(5));
      if (IsQuoted(text)) entries.push_back({'k', Inner(text)});
    } else if (KeywordAt(line, "msgstr")) {
      std::string_view text = TrimView(line.substr(6));
      if (IsQuoted(text)) entries.push_back({'v', Inner(text)});
    }
  }
  entries.push_back({'k', {}});
  return entries;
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
  for (const Entry& e : ReadEntries(buffer)) {
    switch (state) {
      case kWaitKey:
        if (e.tag == 'k') {
          key.assign(e.text);
          state = kInKey;
        }
        break;
      case kInKey:
        if (e.tag == 'k') {
          key.assign(e.text);
        } else if (e.tag == 'v') {
          value.assign(e.text);
          state = kInValue;
        } else {
          key.append(e.text);
        }
        break;
      case kInValue:
        if (e.tag == 'k') {
          emit();
          key.assign(e.text);
          state = kInKey;
        } else if (e.tag == 'v') {
          emit();
          state = kWaitKey;
        } else {
          value.append(e.text);
        }
        break;
    }
  }
  return out;
}

std::string BuildMox(const std::vector<std::string>& pairs) {
  // "mox1.0", then each text as a u32 length and its bytes, then a zero length.
  size_t size = 10;
  for (const std::string& text : pairs) size += 4 + text.size();
  std::string out(size, '\0');
  qor_platform::ByteWriter w(out.data(), out.size());
  w.Bytes("mox1.0", 6);
  for (const std::string& text : pairs) {
    w.U32(static_cast<uint32_t>(text.size()));
    w.Bytes(text.data(), text.size());
  }
  w.U32(0);
  return out;
}

}  // namespace catalogc
