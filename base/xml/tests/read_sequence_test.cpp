// The read sequence other subsystems follow (select, loop, names, text, XML,
// attribute maps) over GBK text and files with Chinese names.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/xml/msxml_wrappers.h"
#include "platform/file/native_path.h"
#include "platform/testing/scratch_test.h"

using qor_base::CXMLDOMDocument2;
using qor_base::CXMLDOMNode;

namespace {

// Narrow literals are GBK: this is the text the panels hand to LoadXML.
const char kItems[] =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
    "<项目列表 版本=\"2\">\n"
    "  <项目 名称=\"浦发银行\" 代码=\"600000\">  价格 10.52  </项目>\n"
    "  <项目 名称=\"平安銀行\" 代码=\"000001\" 市场=\"深圳\"><![CDATA[a<b]]></项目>\n"
    "  <!-- 注释 -->\n"
    "  <其他/>\n"
    "</项目列表>\n";

struct Item {
  std::string name, text, xml;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Steps 2 and 3 of the sequence, exactly as the callers make them.
std::vector<Item> ReadItems(CXMLDOMDocument2& doc, const char* query) {
  std::vector<Item> items;
  qor_base::CXMLDOMNodeList list = doc.SelectNodes(query);
  for (int32_t i = 0; i < list.GetLength(); ++i) {
    CXMLDOMNode node = list.GetItem(i);
    Item item{node.GetNodeName().str(), node.GetText().str(), node.GetXml().str(), {}};
    qor_base::CXMLDOMNamedNodeMap attributes = node.GetAttributes();
    for (int32_t a = 0; a < attributes.GetLength(); ++a) {
      CXMLDOMNode attribute = attributes.GetItem(a);
      item.attributes.emplace_back(attribute.GetNodeName().str(), attribute.GetText().str());
    }
    items.push_back(item);
  }
  return items;
}

class ReadSequenceTest : public qor_test::ScratchTest {
 protected:
  CXMLDOMDocument2 doc_ = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
};

TEST_F(ReadSequenceTest, SelectLoopNamesTextXmlAndAttributes) {
  try {
    ASSERT_EQ(doc_.LoadXML(kItems), -1);
    std::vector<Item> items = ReadItems(doc_, "/项目列表/项目");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "项目");
    EXPECT_EQ(items[0].text, "价格 10.52");  // white space around the text is trimmed
    EXPECT_EQ(items[0].xml, "<项目 名称=\"浦发银行\" 代码=\"600000\">  价格 10.52  </项目>");
    EXPECT_EQ(items[0].attributes, (std::vector<std::pair<std::string, std::string>>{
                                       {"名称", "浦发银行"}, {"代码", "600000"}}));
    EXPECT_EQ(items[1].text, "a<b");
    EXPECT_EQ(items[1].xml,
              "<项目 名称=\"平安銀行\" 代码=\"000001\" 市场=\"深圳\"><![CDATA[a<b]]></项目>");
    EXPECT_EQ(items[1].attributes.at(2), std::make_pair(std::string("市场"), std::string("深圳")));

    // The sibling walk from the document element's first child; white space
    // between elements is not a node.
    std::vector<std::string> names;
    for (CXMLDOMNode n = doc_.GetDocumentElement().GetFirstChild(); static_cast<com::IXMLDOMNode*>(n);
         n = n.GetNextSibling())
      names.push_back(n.GetNodeName().str());
    EXPECT_EQ(names, (std::vector<std::string>{"项目", "项目", "#comment", "其他"}));

    // The document's own first child is its declaration, as the DOM shows it.
    CXMLDOMNode first = doc_.GetFirstChild();
    EXPECT_EQ(first.GetNodeType(), com::NODE_PROCESSING_INSTRUCTION);
    EXPECT_EQ(first.GetNodeName().str(), "xml");
    EXPECT_EQ(first.GetNextSibling().GetNodeName().str(), "项目列表");
    // The document's XML no longer claims an encoding: the text has none.
    std::string xml = doc_.GetXml().str();
    EXPECT_EQ(xml.substr(0, 23), "<?xml version=\"1.0\"?>\r\n");
    EXPECT_EQ(xml.substr(xml.size() - 2), "\r\n");
    CXMLDOMDocument2 again =
        qor_base::CDOMDocument30Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
    ASSERT_EQ(again.LoadXML(xml.c_str()), -1);
    EXPECT_EQ(again.GetXml().str(), xml);
  } catch (qor_base::CComException* e) {
    ADD_FAILURE() << std::hex << e->m_hr;
    e->Delete();
  }
}

TEST_F(ReadSequenceTest, LoadReadsLocalFilesByTheirDeclaredEncoding) {
  // The same document as GBK bytes in a file: gb2312 is read as code page 936,
  // which also holds 銀 (outside GB2312 proper).
  std::string gbk = kItems;
  gbk.replace(gbk.find("GBK"), 3, "gb2312");
  const std::string gbk_file = dir_ + "/items.xml";
  std::ofstream(gbk_file, std::ios::binary) << gbk;
  ASSERT_EQ(doc_.Load(gbk_file.c_str()), -1) << doc_.GetParseError().GetReason().str();
  EXPECT_EQ(ReadItems(doc_, "//项目")[1].attributes.at(0).second, "平安銀行");
  EXPECT_EQ(doc_.GetUrl().str(), gbk_file);

  // UTF-8 without a declaration, under a GBK file name.
  const std::string utf8_file = dir_ + "/列表.xml";
  std::ofstream(qor_platform::NativePath(utf8_file), std::ios::binary)
      << u8"<项目列表><项目 名称=\"浦发银行\"/></项目列表>";
  ASSERT_EQ(doc_.Load(utf8_file.c_str()), -1) << doc_.GetParseError().GetReason().str();
  EXPECT_EQ(ReadItems(doc_, "//项目")[0].attributes.at(0).second, "浦发银行");

  // A missing file and a URL of another scheme load nothing.
  EXPECT_EQ(doc_.Load((dir_ + "/missing.xml").c_str()), 0);
  EXPECT_NE(doc_.GetParseError().GetErrorCode(), 0);
  EXPECT_EQ(doc_.Load("http://127.0.0.1:9/items.xml"), 0);
  EXPECT_EQ(doc_.GetParseError().GetErrorCode(), com::E_ACCESSDENIED);
  EXPECT_TRUE(!doc_.GetDocumentElement());
}

TEST_F(ReadSequenceTest, SaveWritesTheDeclaredEncodingAndLoadsBack) {
  ASSERT_EQ(doc_.LoadXML(kItems), -1);
  const std::string file = dir_ + "/saved.xml";
  doc_.Save(file.c_str());
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // GBK bytes, the declaration kept, each top-level node ending its line with CR LF.
  EXPECT_EQ(bytes.substr(0, 39), "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<");
  EXPECT_NE(bytes.find("浦发银行"), std::string::npos);
  CXMLDOMDocument2 back = qor_base::CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  ASSERT_EQ(back.Load(file.c_str()), -1);
  EXPECT_EQ(back.GetXml().str(), doc_.GetXml().str());

  // Without a declaration the file is UTF-8.
  ASSERT_EQ(doc_.LoadXML("<名称>中</名称>"), -1);
  doc_.Save(file.c_str());
  std::ifstream again(file, std::ios::binary);
  std::string utf8((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(utf8, std::string(u8"<名称>中</名称>") + "\r\n");
}

}  // namespace
