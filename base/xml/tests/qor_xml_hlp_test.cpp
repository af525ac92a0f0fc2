// The XML load and save helpers over the local file store: missing paths,
// malformed and empty files, a zero byte inside, code pages, saves that keep
// the file when no text comes, and the newest DOM document with its
// attribute readers.
#include "base/xml/qor_xml_hlp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/storage/qor_file.h"
#include "base/storage/tests/store_fixture.h"
#include "base/xml/msxml_wrappers.h"
#include "base/xml/ss_xml_doc.h"
#include "platform/com/class_registry.h"

namespace {

using qor_base::CQorFile;
using qor_base::CQorXMLHlp;
using qor_base::CSSXMLDoc;
using qor_base::CXMLDOMDocument2;

class QorXmlHlpTest : public StoreTest {
 protected:
  void TearDown() override { qor_platform::ResetComClasses(); }

  static void Put(const std::string& name, const std::string& bytes) {
    CQorFile f;
    ASSERT_TRUE(f.Open(name.c_str(), CQorFile::modeCreate | CQorFile::modeReadWrite));
    f.Write(bytes.data(), bytes.size());
  }
  static std::string Get(const std::string& name) {
    CQorFile f;
    if (!f.Open(name.c_str(), CQorFile::modeRead)) return "<none>";
    std::string out(f.GetLength(), '\0');
    out.resize(f.Read(&out[0], out.size()));
    return out;
  }
  static bool Has(const std::string& name) {
    CQorFileStatus status;
    return CQorFile::GetStatus(name.c_str(), status);
  }
  static CXMLDOMDocument2 NewDom() {
    return qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  }
  static std::string Printed(const TiXmlDocument& doc) {
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
  }
};

TEST_F(QorXmlHlpTest, LoadsReadTheStoreFileUpToItsFirstZero) {
  // Missing paths fail and leave the documents as they were.
  TiXmlDocument tiny;
  tiny.Parse("<kept/>");
  CXmlConfig config;
  config.LoadFromFile("<kept/>");
  CXMLDOMDocument2 dom = NewDom();
  dom.LoadXML("<kept/>");
  EXPECT_FALSE(CQorXMLHlp::LoadFile(tiny, "cfg\\missing.xml", TIXML_DEFAULT_ENCODING));
  EXPECT_FALSE(CQorXMLHlp::OpenCFG(config, "cfg\\missing.xml"));
  EXPECT_FALSE(CQorXMLHlp::Load(dom, com::_variant_t("cfg\\missing.xml")));
  EXPECT_FALSE(CQorXMLHlp::LoadFile(tiny, nullptr, TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(Printed(tiny), "<kept />\n");
  EXPECT_NE(config.NodeFromPath("kept"), nullptr);
  EXPECT_EQ(dom.GetXml().str(), "<kept/>\r\n");
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件\"cfg\\missing.xml\"打开失败, 原因：无法打开文件;")));

  // A malformed file loads as true; the documents' own state tells.
  Put("cfg\\bad.xml", "<a><b></a>");
  EXPECT_TRUE(CQorXMLHlp::LoadFile(tiny, "cfg\\bad.xml", TIXML_DEFAULT_ENCODING));
  EXPECT_TRUE(tiny.Error());
  EXPECT_TRUE(CQorXMLHlp::Load(dom, com::_variant_t("cfg\\bad.xml")));
  EXPECT_EQ(dom.GetDocumentElement().GetP(), nullptr);
  EXPECT_NE(dom.GetParseError().GetErrorCode(), 0);

  // An empty file is an empty text.
  Put("cfg\\empty.xml", "");
  EXPECT_TRUE(CQorXMLHlp::LoadFile(tiny, "cfg\\empty.xml", TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(tiny.RootElement(), nullptr);
  EXPECT_TRUE(CQorXMLHlp::Load(dom, com::_variant_t("cfg\\empty.xml")));
  CXmlConfig fresh;
  EXPECT_TRUE(CQorXMLHlp::OpenCFG(fresh, "cfg\\empty.xml"));

  // Parsing ends at the first zero byte.
  Put("cfg\\zero.xml", std::string("<a/>\0<b/>", 9));
  ASSERT_TRUE(CQorXMLHlp::LoadFile(tiny, "cfg\\zero.xml", TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(Printed(tiny), "<a />\n");  // emptied first, as TinyXML's own load does
  CXmlConfig zero;
  ASSERT_TRUE(CQorXMLHlp::OpenCFG(zero, "cfg\\zero.xml"));
  EXPECT_NE(zero.NodeFromPath("a"), nullptr);
  EXPECT_EQ(zero.NodeFromPath("b"), nullptr);
  ASSERT_TRUE(CQorXMLHlp::Load(dom, com::_variant_t("cfg\\zero.xml")));
  EXPECT_EQ(dom.GetXml().str(), "<a/>\r\n");
}

TEST_F(QorXmlHlpTest, TheDomReadsAndWritesGbkWhateverTheDeclarationSays) {
  // "你" in GBK under a declaration that says UTF-8: read as GBK.
  Put("cfg\\gbk.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC4\xE3</a>");
  CXMLDOMDocument2 dom = NewDom();
  ASSERT_TRUE(CQorXMLHlp::Load(dom, com::_variant_t("cfg\\gbk.xml")));
  EXPECT_EQ(dom.GetDocumentElement().GetText().str(), "\xC4\xE3");
  ASSERT_TRUE(CQorXMLHlp::Save(dom, com::_variant_t("cfg\\out.xml")));
  EXPECT_NE(Get("cfg\\out.xml").find("<a>\xC4\xE3</a>"), std::string::npos);
  EXPECT_FALSE(Has("cfg\\out.xml.tmp"));

  // TinyXML gets the bytes unconverted: "你" in UTF-8 stays UTF-8.
  Put("cfg\\utf8.xml", "<a>\xE4\xBD\xA0</a>");
  TiXmlDocument tiny;
  ASSERT_TRUE(CQorXMLHlp::LoadFile(tiny, "cfg\\utf8.xml", TIXML_DEFAULT_ENCODING));
  EXPECT_STREQ(tiny.RootElement()->GetText(), "\xE4\xBD\xA0");
  // A path variant of another type is converted.
  EXPECT_FALSE(CQorXMLHlp::Load(dom, com::_variant_t(int32_t{12})));
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件\"12\"打开失败, 原因：无法打开文件;")));
}

TEST_F(QorXmlHlpTest, SavesReplaceTheFileOnlyWhenTheyHaveText) {
  TiXmlDocument tiny;
  tiny.Parse("<a x=\"1\"><b/></a>");
  ASSERT_TRUE(CQorXMLHlp::SaveFile(tiny, "cfg\\a.xml"));
  EXPECT_EQ(Get("cfg\\a.xml"), "<a x=\"1\">\n    <b />\n</a>\n");  // no byte-order mark
  TiXmlDocument back;
  ASSERT_TRUE(CQorXMLHlp::LoadFile(back, "cfg\\a.xml", TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(Printed(back), Printed(tiny));

  // No text: the file stays as it was.
  TiXmlDocument nothing;
  EXPECT_FALSE(CQorXMLHlp::SaveFile(nothing, "cfg\\a.xml"));
  CXmlConfig empty;
  EXPECT_FALSE(CQorXMLHlp::SaveCFG(empty, "cfg\\a.xml"));
  CXMLDOMDocument2 none;  // every call on it raises CComException
  EXPECT_FALSE(CQorXMLHlp::Save(none, com::_variant_t("cfg\\a.xml")));
  EXPECT_EQ(Get("cfg\\a.xml"), "<a x=\"1\">\n    <b />\n</a>\n");
  EXPECT_FALSE(Has("cfg\\a.xml.tmp"));

  // A file held open cannot be replaced: it stays, and so does no ".tmp".
  CXmlConfig config;
  config.LoadFromFile("<c/>");
  {
    CQorFile reader;
    ASSERT_TRUE(reader.Open("cfg\\a.xml", CQorFile::modeRead));
    EXPECT_FALSE(CQorXMLHlp::SaveCFG(config, "cfg\\a.xml"));
  }
  EXPECT_EQ(Get("cfg\\a.xml"), "<a x=\"1\">\n    <b />\n</a>\n");
  EXPECT_FALSE(Has("cfg\\a.xml.tmp"));
  ASSERT_TRUE(CQorXMLHlp::SaveCFG(config, "cfg\\a.xml"));
  EXPECT_EQ(Get("cfg\\a.xml"), "<c />\n");
  // A save to a name that cannot be opened fails and makes nothing.
  EXPECT_FALSE(CQorXMLHlp::SaveCFG(config, nullptr));
  EXPECT_FALSE(CQorXMLHlp::SaveCFG(config, ""));
}

// The version made is remembered for the process: a case that watches it
// being chosen runs in a process of its own, started afresh.
template <typename Body>
void InFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(QorXmlHlpTest, TheNewestDomVersionIsMadeAndRemembered) {
  InFreshProcess([] {
    EXPECT_EQ(CSSXMLDoc::CreatedDomVersion(), -1);
    ASSERT_TRUE(qor_platform::UnregisterComClass(com::CLSID_DOMDocument60));
    CSSXMLDoc doc;
    ASSERT_EQ(CSSXMLDoc::CreateXMLDOMDoc(doc), 1);
    EXPECT_EQ(CSSXMLDoc::CreatedDomVersion(), 40);
    EXPECT_EQ(doc.LoadXML("<a/>"), -1);

    // A document already held is replaced and released.
    CXMLDOMDocument2 old = doc;
    ASSERT_EQ(CSSXMLDoc::CreateXMLDOMDoc(doc), 1);
    EXPECT_NE(doc.GetP(), old.GetP());
    EXPECT_EQ(old.GetP()->AddRef(), 2u);  // ours and the one just taken
    old.GetP()->Release();

    // Once 4.0 is remembered only 4.0 is tried: without it nothing is made
    // and the wrapper keeps what it held.
    ASSERT_TRUE(qor_platform::UnregisterComClass(com::CLSID_DOMDocument40));
    qor_platform::ResetComClasses();
    ASSERT_TRUE(qor_platform::UnregisterComClass(com::CLSID_DOMDocument40));
    com::IXMLDOMDocument2* held = doc.GetP();
    EXPECT_EQ(CSSXMLDoc::CreateXMLDOMDoc(doc), 0);
    EXPECT_EQ(doc.GetP(), held);
  });
}

TEST_F(QorXmlHlpTest, WithOnlyTheVersionIndependentClassItIsRememberedAs30) {
  InFreshProcess([] {
    ASSERT_TRUE(qor_platform::UnregisterComClass(com::CLSID_DOMDocument60));
    ASSERT_TRUE(qor_platform::UnregisterComClass(com::CLSID_DOMDocument40));
    CSSXMLDoc doc;
    ASSERT_EQ(CSSXMLDoc::CreateXMLDOMDoc(doc), 1);
    EXPECT_EQ(CSSXMLDoc::CreatedDomVersion(), 30);
    qor_platform::ResetComClasses();  // 6.0 is back, but 3.0 is what is made
    ASSERT_EQ(CSSXMLDoc::CreateXMLDOMDoc(doc), 1);
    EXPECT_EQ(CSSXMLDoc::CreatedDomVersion(), 30);
    CSSXMLDoc copy(doc);
    EXPECT_EQ(copy.GetP(), doc.GetP());
  });
}

TEST_F(QorXmlHlpTest, AttributeReadersConvertWithDefaults) {
  CSSXMLDoc doc;
  ASSERT_EQ(CSSXMLDoc::CreateXMLDOMDoc(doc), 1);
  ASSERT_EQ(doc.LoadXML("<a mixed=\"12px\" letters=\"abc\" empty=\"\" real=\" 2.5e1\"/>"), -1);
  qor_base::CXMLDOMNamedNodeMap map = doc.GetDocumentElement().GetAttributes();
  // clang-format off
  struct Case { const char* name; const char* text; int as_int; float as_float; double as_double; } cases[] = {
      {"mixed",   "12px",   12, 12.0f, 12.0},
      {"letters", "abc",    0,  -1.0f, 0.0},
      {"empty",   "",       0,  -1.0f, 0.0},
      {"real",    " 2.5e1", 2,  25.0f, 25.0},
      {"missing", "",       -7, -1.0f, -2.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(CSSXMLDoc::GetAttrText(map, c.name).str(), c.text) << c.name;
    EXPECT_EQ(CSSXMLDoc::GetAttrInt(map, c.name, -7), c.as_int) << c.name;
    EXPECT_EQ(CSSXMLDoc::GetAttrFloat(map, c.name, -1.0f), c.as_float) << c.name;
    EXPECT_EQ(CSSXMLDoc::GetAttrDouble(map, c.name, -2.0), c.as_double) << c.name;
  }
}

}  // namespace
