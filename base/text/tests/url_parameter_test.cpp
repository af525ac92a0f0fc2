// Query strings and percent-encodings; the encodings are checked against
// Python's urllib.parse.
#include "base/text/url_parameter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using qor_base::CUrlParameter;
using qor_base::CUrlUtil;

namespace {

// Hex keeps zeros, line feeds and broken text intact in a line-based exchange with Python. The
// unsigned loop variable matters: a negative char would shift to a negative table index.
std::string Hex(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Runs a Python program over lines of hex text; one output line per input.
std::vector<std::string> Python(const std::string& program, const std::vector<std::string>& inputs) {
  // mkstemp replaces the X's in place, so the name must be a writable array. The descriptor is
  // closed at once because the stream opens the file by name.
  char name[] = "/tmp/qor_url_XXXXXX";
  int fd = mkstemp(name);
  close(fd);
  {
    // The stream lives in its own block so that its destructor flushes and closes the file before
    // Python reads it.
    std::ofstream in(name);
    for (const std::string& s : inputs) in << Hex(s) << "\n";
  }
  // The program stands between single quotes in the shell command, so its text must not contain
  // one.
  std::string command = "/usr/bin/python3 -c '" + program + "' < " + name;
  FILE* p = popen(command.c_str(), "r");
  std::vector<std::string> out;
  // An output line must fit this buffer with its line feed and terminator; a longer one would come
  // back as several entries.
  char line[8192];
  while (p && fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out.push_back(s);
  }
  // If the pipe could not be opened the result is empty, and the callers' size assertions fail
  // before any element is indexed.
  if (p) pclose(p);
  std::remove(name);
  return out;
}

// Besides reserved characters, the texts hold control bytes, an explicit-length string with a zero
// inside, and bytes that are not valid UTF-8. An empty text still takes a line, so input and
// output indexes stay aligned.
const std::vector<std::string> kTexts = {
    "", "abc", "A Z", "a+b", "100%", "x=1&y=2", "-._~!'()*[]#/:?@$&+,;=", "中文",
    std::string("\x00\x01\x7f\x80\xff", 5), "tab\there", "\xB4", "http://a.b/c?d=e#f"};

}  // namespace

TEST(UrlUtilTest, EncodeMatchesUrllibQuote) {
  // Python keeps letters, digits and "-._~" always; the other flags name
  // the safe characters it is given.
  struct Flags {
    unsigned flags;
    // The apostrophe is written as an escape that Python resolves, which keeps it out of the
    // shell's single quotes.
    const char* safe;
  } sets[] = {{0x0F, ""}, {0x1F, "!\\x27()*"}, {0x2F, "[]"}, {0x4F, "#/:?@"},
              {0x8F, "!$&\\x27()*+,;="}, {0x10F, "*+-./@_"}, {0x1FF, "!\\x27()*[]#/:?@$&+,;="}};
  for (const Flags& f : sets) {
    std::string program =
        "import sys, urllib.parse\n"
        "for l in sys.stdin: print(urllib.parse.quote(bytes.fromhex(l.strip()), safe=\"" +
        std::string(f.safe) + "\"))";
    std::vector<std::string> expected = Python(program, kTexts);
    ASSERT_EQ(kTexts.size(), expected.size());
    for (size_t i = 0; i < kTexts.size(); ++i)
      EXPECT_EQ(expected[i], CUrlUtil::Encode(kTexts[i], f.flags)) << std::hex << f.flags << " " << Hex(kTexts[i]);
  }
}

// Flags 7 still pass letters but not "-._~"; flags 0 escape even "a". Double-byte text is escaped
// byte by byte whatever the flags: "中" becomes two escapes even with 0x1FF.
TEST(UrlUtilTest, EncodeWithoutUnreservedEscapesThem) {
  EXPECT_EQ("a%2Db%2E%5F%7E", CUrlUtil::Encode("a-b._~", 7));
  EXPECT_EQ("%61%20", CUrlUtil::Encode("a ", 0));
  EXPECT_EQ("%D6%D0", CUrlUtil::Encode("中", 0x1FF));
}

TEST(UrlUtilTest, HttpUtilityRoundTripsThroughUrllib) {
  std::vector<std::string> encoded;
  for (const std::string& s : kTexts) encoded.push_back(CUrlUtil::EncodeForHttpUtility(s));
  // Python turns "+" into a space before it unquotes. The other order would also turn a literal
  // plus, sent as "%2B", into a space.
  std::vector<std::string> decoded = Python(
      "import sys, urllib.parse\n"
      "for l in sys.stdin: print(urllib.parse.unquote_to_bytes(bytes.fromhex(l.strip()).decode().replace(\"+\", \" \")).hex())",
      encoded);
  ASSERT_EQ(kTexts.size(), decoded.size());
  for (size_t i = 0; i < kTexts.size(); ++i) {
    EXPECT_EQ(Hex(kTexts[i]), decoded[i]) << encoded[i];
    EXPECT_EQ(kTexts[i], CUrlUtil::DecodeForHttpUtility(encoded[i]));
    // Nothing but letters, digits, "%" and "+" may appear, so even "-" and "." are escaped here.
    for (char c : encoded[i]) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '%' || c == '+');
  }
  EXPECT_EQ("%B4", CUrlUtil::EncodeForHttpUtility("\xB4"));
  EXPECT_EQ("a+b%2B", CUrlUtil::EncodeForHttpUtility("a b+"));
}

// An incomplete or invalid escape stays as text and decoding goes on after it: "%41%2" gives
// "A%2", and "%zz%41" gives "%zzA".
TEST(UrlUtilTest, DecodeMatchesUrllibUnquotePlus) {
  const std::vector<std::string> inputs = {"%41%2", "a+b%2Bc", "%", "%%", "%zz%41", "%4", "%e4%B8%ad", "+%20+",
                                           "100%25", "%0", "abc%"};
  std::vector<std::string> expected = Python(
      "import sys, urllib.parse\n"
      "for l in sys.stdin: print(urllib.parse.unquote_to_bytes(bytes.fromhex(l.strip()).decode().replace(\"+\", \" \")).hex())",
      inputs);
  ASSERT_EQ(inputs.size(), expected.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(expected[i], Hex(CUrlUtil::DecodeForHttpUtility(inputs[i]))) << inputs[i];
  EXPECT_EQ("A%2", CUrlUtil::DecodeForHttpUtility("%41%2"));
  EXPECT_EQ("a b+c", CUrlUtil::DecodeForHttpUtility("a+b%2Bc"));
}

// The first value of a key wins and the result counts only new keys: "a=1&&b=2&a=3&c" adds three
// and leaves a at 1. Only the first "=" splits, so "k=v=w" has the value "v=w". Duplicates are
// judged after decoding, which is why "%41=1&A=2" adds one.
TEST(UrlParameterTest, AddUrlParameterCases) {
  struct Case {
    const char* text;
    bool decode;
    int added;
    std::vector<std::pair<std::string, std::string>> params;
  } cases[] = {
      {"a=1&&b=2&a=3&c", false, 3, {{"a", "1"}, {"b", "2"}, {"c", ""}}},
      {"", false, 0, {}},
      {"&&&", false, 0, {}},
      {"k=v=w", false, 1, {{"k", "v=w"}}},
      {"=v", false, 1, {{"", "v"}}},
      {"a%20b=c+d&A=1", true, 2, {{"A", "1"}, {"a b", "c d"}}},
      {"a%20b=c+d", false, 1, {{"a%20b", "c+d"}}},
      {"%41=1&A=2", true, 1, {{"A", "1"}}},
      {"名=值&x=%D6%D0", true, 2, {{"x", "中"}, {"名", "值"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CUrlParameter p;
    EXPECT_EQ(c.added, p.AddUrlParameter(c.text, c.decode));
    // The pairs are compared in iteration order, which is key order and not input order; "A"
    // therefore precedes "a b".
    std::vector<std::pair<std::string, std::string>> got(p.begin(), p.end());
    EXPECT_EQ(c.params, got);
  }
}

TEST(UrlParameterTest, BuildsQueryStringsInKeyOrder) {
  CUrlParameter plain;
  plain.SetString("b", "x y");
  plain.SetString("a", "1");
  EXPECT_EQ("a=1&b=x%20y", plain.GetUrlParameter());
  // With true as the third argument a space is written as "+" instead of "%20".
  CUrlParameter http("", false, true);
  http.SetString("b", "x y");
  http.SetString("a", "1");
  EXPECT_EQ("a=1&b=x+y", http.GetUrlParameter());
  EXPECT_EQ("", CUrlParameter().GetUrlParameter());

  // What one store writes, another reads back.
  CUrlParameter source("", false, true);
  source.SetString("名 称", "a&b=c%");
  source.SetString("B", "");
  // The second argument asks for decoding; without it the keys and values would stay in their
  // escaped form.
  CUrlParameter back(source.GetUrlParameter(), true);
  std::string value;
  EXPECT_TRUE(back.GetString("名 称", value));
  EXPECT_EQ("a&b=c%", value);
  EXPECT_TRUE(back.IsKeyExsit("B"));
  EXPECT_FALSE(back.IsKeyExsit("b"));

  // Exchangeable coders.
  CUrlParameter custom;
  // The first function encodes on output, the second decodes on input. Key "k" is stored as "k!"
  // and written as "<k!>", so the marks show which coder ran and that each ran once.
  custom.SetParseFunc([](const std::string& s) { return "<" + s + ">"; },
                      [](const std::string& s) { return s + "!"; });
  custom.AddUrlParameter("k=v", true);
  EXPECT_EQ("<k!>=<v!>", custom.GetUrlParameter());
  // A copy must carry the coders along with the pairs, or its output would lack the angle
  // brackets.
  CUrlParameter copy(custom);
  EXPECT_EQ("<k!>=<v!>", copy.GetUrlParameter());
}

TEST(UrlParameterTest, ValuesBuffersAndMerging) {
  CUrlParameter p("a=1&b=2");
  std::string value = "unchanged";
  // A missing key returns false and leaves the output argument as it was, so a caller can preset a
  // default.
  EXPECT_FALSE(p.GetString("z", value));
  EXPECT_EQ("unchanged", value);
  const unsigned char bytes[] = {0, 0xff, '&', '='};
  p.SetBuffer("bin", bytes, sizeof bytes);
  auto buffer = p.GetBuffer("bin");
  ASSERT_NE(nullptr, buffer);
  ASSERT_EQ(4u, buffer->size());
  EXPECT_EQ(0, std::memcmp(bytes, buffer->data(), 4));
  EXPECT_EQ(nullptr, p.GetBuffer("none"));
  // An empty buffer is a stored value and differs from a missing key, for which GetBuffer returns
  // null.
  EXPECT_EQ(0u, [&] { p.SetBuffer("e", nullptr, 0); return p.GetBuffer("e")->size(); }());
  EXPECT_EQ("a=1&b=2&bin=%00%FF%26%3D&e=", p.GetUrlParameter());
  p.DelKey("bin");
  p.DelKey("e");
  p.DelKey("none");

  CUrlParameter other("b=9&c=3&d=4");
  // Merging keeps existing values: b stays 2 and only c and d are added. Repeating the merge adds
  // nothing.
  EXPECT_EQ(2, p.AddUrlParameter(other));
  EXPECT_EQ("a=1&b=2&c=3&d=4", p.GetUrlParameter());
  EXPECT_EQ(0, p.AddUrlParameter(other));
}
