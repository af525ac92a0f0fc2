// The readers of time, price and volume text, the time formatter, Base64 and
// the text helpers over arbitrary bytes: the input is a text, then after the
// first line break a format.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/crypto/crpty.h"
#include "base/text/text.h"
#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"

namespace {

// Parses the text, prints the value and parses that print. The 64-bit words are compared, not the
// texts, so input may spell a value differently from how it is printed.
template <class T>
void CheckFixedPoint(const char* text) {
  const T value(text);
  char printed[300];
  value.GetStrValue(printed);
  // 258 characters and the terminator fill 259 of the 300 bytes, so a print slightly over the
  // bound still lands inside the buffer and is caught here.
  if (std::strlen(printed) > 258) abort();
  // What is printed reads back as the same word.
  if (T(printed).ToInt64() != value.ToInt64()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  // Without a line break, split is npos and the whole input is the text; "a\n%H" gives "a" and
  // "%H".
  const std::string text = input.substr(0, split);
  const std::string format = split == std::string::npos ? std::string("%Y%m%d") : input.substr(split + 1);

  const qor_time_t fixed = qor_time_t::StringToTime(text.c_str(), 0);
  const qor_time_t read = qor_time_t::StringToTime(text.c_str(), format.c_str(), 480);
  if (read.To64() != qor_time_t::kInvalid && !read.CheckValid()) abort();
  char small[24];
  // The third time comes from the input's length alone, so the formatter also gets a value no
  // parser produced: 3 bytes give 3 << 30 = 3221225472.
  for (const qor_time_t& t : {fixed, read, qor_time_t(uint64_t(size) << 30)}) {
    t.FormatTimeToString(format.c_str(), small, sizeof small, -480);
    // The buffer starts uninitialised, so the formatter itself must zero its last byte, even after
    // a short result.
    if (small[sizeof small - 1] != 0) abort();
    const char* shared = t.FormatTimeToString(format.c_str(), nullptr, 0, 840);
    if (shared && std::strlen(shared) > 39) abort();
  }

  CheckFixedPoint<PFloat>(text.c_str());
  CheckFixedPoint<VFloat>(text.c_str());
  const PFloat a(text.c_str()), b(format.c_str());
  char printed[300];
  (a + b).GetStrValue(printed);
  (a * b).GetStrValue(printed);
  (a / b).GetStrValue(printed);

  // Four characters carry three bytes; the extra 2 covers rounding and keeps the buffer non-empty
  // for empty input: 5 characters give 3 + 2 = 5.
  std::vector<unsigned char> decoded(size * 3 / 4 + 2);
  const int n = qor_base::crpty::Base64Decode(input.data(), int(size), decoded.data(), int(decoded.size()));
  if (n < 0 || size_t(n) > decoded.size()) abort();

  using qor_base::text;
  std::vector<std::string> pieces;
  text::QorStrSplit('|', input, pieces);
  text::StrDistance(text.c_str(), format.c_str(), 0, false);
  if (text::FindStrLenLimit(text.c_str(), 16) > 15) abort();
  if (text::MakeString(input.data(), int(size), true).size() > size) abort();
  text::Utf8toGb2312(text::Gb2312toUtf8(text.c_str()));
  return 0;
}
