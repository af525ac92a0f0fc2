/*
 * Feeds short ".po" texts to ParsePo and compares the whole list it returns, then checks the bytes
 * that BuildMox makes from such a list. The two steps are tested apart: no file is read or
 * written, and the list for BuildMox is written out by hand. Several of the parser cases put a
 * good entry after a bad one, to show that the parser finds its way back at the next msgid.
 */
#include <gtest/gtest.h>

#include "tools/catalogc/catalogc.h"

namespace {

using catalogc::ParsePo;
using Pairs = std::vector<std::string>;

// One text and its result. The pairs are a flat list, key and value in turn, as ParsePo returns
// them; "what" is printed when the case fails.
struct Case {
  const char* what;
  const char* po;
  Pairs pairs;
};

TEST(PoParser, Cases) {
  const Case cases[] = {
      {"header then one entry",
       "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
       "msgid \"Open\"\nmsgstr \"\xE6\x89\x93\xE5\xBC\x80\"\n",
       {"Open", "\xE6\x89\x93\xE5\xBC\x80"}},
      {"key over continuation lines",
       "msgid \"\"\n\"Hello, \"\n\"world\"\nmsgstr \"Hallo\"\n", {"Hello, world", "Hallo"}},
      {"value over continuation lines", "msgid \"k\"\nmsgstr \"\"\n\"a\"\n\"b\"\n", {"k", "ab"}},
      {"escapes", "msgid \"e\"\nmsgstr \"line\\n\\\"q\\\" \\\\ end\"\n", {"e", "line\n\"q\" \\ end"}},
      {"plural entries are dropped",
       "msgid \"one\"\nmsgid_plural \"many\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\n"
       "msgid \"next\"\nmsgstr \"n\"\n",
       {"next", "n"}},
      {"contexts are dropped, entries kept",
       "msgctxt \"menu\"\nmsgid \"File\"\nmsgstr \"A\"\n\nmsgctxt \"dialog\"\nmsgid \"File\"\nmsgstr \"B\"\n",
       {"File", "A", "File", "B"}},
      {"empty msgstr has an empty value", "msgid \"untranslated\"\nmsgstr \"\"\n", {"untranslated", ""}},
      {"duplicate keys both stay", "msgid \"d\"\nmsgstr \"1\"\nmsgid \"d\"\nmsgstr \"2\"\n", {"d", "1", "d", "2"}},
      {"upper-case keywords", "MSGID \"Up\"\nMSGSTR \"Ok\"\n", {"Up", "Ok"}},
      {"comments and blanks skipped",
       "# translator\n#: src/a.c:1\n   \n\tmsgid \"c\"  \r\n  msgstr \"d\"\r\n", {"c", "d"}},
      {"msgid without msgstr is replaced", "msgid \"lost\"\nmsgid \"kept\"\nmsgstr \"v\"\n", {"kept", "v"}},
      {"second msgstr ends the entry, its text dropped",
       "msgid \"a\"\nmsgstr \"1\"\nmsgstr \"2\"\n\"3\"\nmsgid \"b\"\nmsgstr \"x\"\n", {"a", "1", "b", "x"}},
      {"unquoted remainder is dropped", "msgid foo\nmsgid \"k\"\nmsgstr bar\nmsgstr \"v\"\n", {"k", "v"}},
      {"nothing", "", {}},
      {"no line end at the end", "msgid \"k\"\nmsgstr \"v\"", {"k", "v"}},
      {"a key that unescapes to nothing is not written", "msgid \"\\\"\nmsgstr \"lost\"\nmsgid \"k\"\nmsgstr \"v\"\n",
       {"k", "v"}},
      {"carriage returns only", "msgid \"k\"\rmsgstr \"v\"\r", {"k", "v"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePo(c.po), c.pairs) << c.what;
}

TEST(MoxFormat, BytesOfACatalogue) {
  // The size adds up as 10 + (4+2) + (4+0) + (4+1) + (4+3) = 32 bytes. The empty value in the
  // middle is written as a bare zero length.
  std::string mox = catalogc::BuildMox({"ab", "", "k", "xyz"});
  // The literal is split after each length because a hex escape takes every hex digit that
  // follows: "\x00ab" in one piece would not be a zero byte and two letters.
  const char expected[] =
      "mox1.0"
      "\x02\x00\x00\x00" "ab"
      "\x00\x00\x00\x00"
      "\x01\x00\x00\x00" "k"
      "\x03\x00\x00\x00" "xyz"
      "\x00\x00\x00\x00";
  // The length is given since the text holds zero bytes; the 1 taken off is the literal's own
  // closing zero.
  EXPECT_EQ(mox, std::string(expected, sizeof expected - 1));
  EXPECT_EQ(catalogc::BuildMox({}), std::string("mox1.0\0\0\0\0", 10));
}

}  // namespace
