// TinyXML parses of texts and files that end in a UTF-8 lead byte, which the
// library reads past: texts end right before a page no read may touch, so an
// overread faults at once whatever the build; file loads against TinyXML's
// own load of the same bytes.
#include "base/xml/tinyxml_parse_internal.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/config/xml_config.h"
#include "base/xml/tests/guarded_new.h"
#include "base/xml/tinyxml_file_internal.h"
#include "platform/testing/scratch_test.h"

namespace {

// Bytes that end just before an inaccessible page.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string& bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t data_pages = (bytes.size() + page - 1) / page + 1;
    span_ = (data_pages + 1) * page;
    void* map = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<char*>(map);
    char* guard = base_ + data_pages * page;
    if (mprotect(guard, page, PROT_NONE) != 0) return;
    start_ = guard - bytes.size();
    memcpy(start_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() {
    if (base_) munmap(base_, span_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  const char* data() const { return start_; }

 private:
  char* base_ = nullptr;
  char* start_ = nullptr;
  size_t span_ = 0;
};

std::string Printed(const TiXmlDocument& doc) {
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return printer.Str();
}

const std::string kDecl = "<?xml version=\"1.0\"?>";
const std::string kBom = "\xEF\xBB\xBF";

// Texts read as UTF-8 (a declaration without an encoding, "UTF-8", or a
// byte-order mark) whose last three bytes hold a lead byte, in each place
// TinyXML reads characters; the last is what the indicator store's fuzz
// target found.
const std::string kLeadByteEndings[] = {
    kDecl + "<a>\xE4",
    kDecl + "<a>x\xF0",
    kDecl + "<a>\xF0y",
    kDecl + "<a>\xF0yz",
    kDecl + "<a>  \xC3",
    kBom + "<a>\xE4\xB8",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xF0",
    kDecl + "<a b='x\xE4",
    kDecl + "<!--\xF0",
    kDecl + "<a><![CDATA[\xF0",
    kDecl + "<a>&amp;\xF0",
    kDecl + "<a\xF0",
    kDecl + "<a>x</a>\xF0",
    std::string("<?xml\x82\n     #he system indicator-->\n<indicators>\n  <indicator name=\"MA\" "
                "type=\"4\" attrib=\"022222222222222222222\">\nx=\"2=0\xBB\xFF\xFF"
                "11\"\x9F\xE6\x8F"),
};

TEST(TinyXmlParse, TextsEndingInALeadByteAreNotReadPastTheirEnd) {
  for (const std::string& text : kLeadByteEndings) {
    SCOPED_TRACE(testing::PrintToString(text));
    // The configuration document's parse of a caller's text (what the
    // indicator store and the profile stores read).
    GuardedBytes guarded(text + '\0');
    ASSERT_NE(guarded.data(), nullptr);
    CXmlConfig config;
    EXPECT_TRUE(config.LoadFromFile(guarded.data()));

    // The padding alone is enough: TinyXML itself over the text and
    // kTinyXmlPadding zeros, nothing after them.
    GuardedBytes padded(text + std::string(qor_base::kTinyXmlPadding, '\0'));
    TiXmlDocument bare;
    bare.Parse(padded.data(), nullptr, TIXML_DEFAULT_ENCODING);

    // The helper parses as TinyXML does, appending to the document.
    TiXmlDocument doc;
    qor_base::ParseTinyXml(doc, text, TIXML_DEFAULT_ENCODING);
    EXPECT_EQ(Printed(doc), Printed(bare));
    EXPECT_EQ(doc.ErrorId(), bare.ErrorId());
  }
  TiXmlDocument doc;
  EXPECT_TRUE(qor_base::ParseTinyXml(doc, "<a/>", TIXML_ENCODING_UTF8));
  EXPECT_TRUE(qor_base::ParseTinyXml(doc, std::string("<b/>\0<c/>", 9), TIXML_ENCODING_UTF8));
  EXPECT_EQ(Printed(doc), "<a />\n<b />\n");
  EXPECT_FALSE(qor_base::ParseTinyXml(doc, "<a>\xF0", TIXML_ENCODING_UTF8));
}

class TinyXmlFileTest : public qor_test::ScratchTest {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = dir_ + "/doc.xml";
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
};

// Files load as TinyXML's own load reads them: line ends made "\n", the text
// cut at its first zero byte, an empty file an error; now also files that end
// in a lead byte.
TEST_F(TinyXmlFileTest, FilesLoadAsTinyXmlsOwnLoadReadsThem) {
  const std::string files[] = {
      "",
      "<a>1\r\n2\r3\n4</a>\r\n",
      std::string("<a>x</a>\0<b/>", 13),
      kBom + "<a b=\"\xE4\xB8\xAD\"/>",
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\xD6\xD0</a>",
      "<a><b></a>",
      "\r",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::string path = Write(bytes);
    TiXmlDocument theirs;
    theirs.Parse("<old/>");
    const bool their_result = theirs.LoadFile(path.c_str());
    TiXmlDocument ours;
    ours.Parse("<old/>");
    EXPECT_EQ(qor_base::LoadTinyXmlFile(ours, path.c_str(), TIXML_DEFAULT_ENCODING), their_result);
    EXPECT_EQ(Printed(ours), Printed(theirs));
    EXPECT_EQ(ours.ErrorId(), theirs.ErrorId());
    EXPECT_STREQ(ours.Value(), path.c_str());

    CXmlConfig config;
    EXPECT_EQ(config.LoadFile(path.c_str()), their_result);
    std::string printed;
    config.GetStrXML(printed);
    EXPECT_EQ(printed.empty(), Printed(theirs).empty());
  }
  // TinyXML's own load reads past these, out of the buffer of the file's
  // size and its zero that it parses; ours reads them as their padded text,
  // with blocks of that size ending before an inaccessible page.
  for (const std::string& text : kLeadByteEndings) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string path = Write(text);
    TiXmlDocument doc;
    CXmlConfig config;
    {
      xml_test::GuardedAllocations guard(text.size() + 1);
      qor_base::LoadTinyXmlFile(doc, path.c_str(), TIXML_DEFAULT_ENCODING);
      config.LoadFile(path.c_str());
    }
    TiXmlDocument expected;
    qor_base::ParseTinyXml(expected, text, TIXML_DEFAULT_ENCODING);
    EXPECT_EQ(Printed(doc), Printed(expected));
    EXPECT_EQ(doc.ErrorId(), expected.ErrorId());
    std::string printed;
    config.GetStrXML(printed);
    EXPECT_EQ(printed.empty(), Printed(expected).empty());
  }
  TiXmlDocument kept;
  kept.Parse("<kept/>");
  EXPECT_FALSE(qor_base::LoadTinyXmlFile(kept, (dir_ + "/missing.xml").c_str(), TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(kept.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
  EXPECT_EQ(Printed(kept), "<kept />\n");
}

// The guard shows what it is there for: TinyXML's own load of such a file
// faults under it.
TEST_F(TinyXmlFileTest, TinyXmlsOwnLoadFaultsUnderTheGuard) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string text = kLeadByteEndings[0];
  const std::string path = Write(text);
  EXPECT_DEATH(
      {
        xml_test::GuardedAllocations guard(text.size() + 1);
        TiXmlDocument doc;
        doc.LoadFile(path.c_str());
      },
      "");
}

}  // namespace
