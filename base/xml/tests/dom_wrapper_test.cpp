// The DOM wrappers over real XML: loads, selections, navigation past the
// end, text the code page lacks, failures raised as CComException*, and the
// factories.
#include <gtest/gtest.h>

#include <string>

#include "base/xml/msxml_wrappers.h"
#include "base/xml/tests/raised.h"
#include "platform/com/class_registry.h"

using qor_base::CXMLDOMDocument2;
using qor_base::CXMLDOMNode;

namespace {

using xml_test::Raised;

// A null outer object means no aggregation. An unregistered 6.0 class makes this raise instead of
// returning an empty wrapper.
CXMLDOMDocument2 NewDocument() {
  return qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
}

std::string Str(const mfc::CString& s) { return s.str(); }

class DomWrapperTest : public ::testing::Test {
 protected:
  // The class registry belongs to the process, not to the fixture. One test unregisters the 6.0
  // class, and without this reset the next fixture would already fail while building doc_.
  void TearDown() override { qor_platform::ResetComClasses(); }
  // GoogleTest builds a new fixture for each test, so no parse error or loaded tree carries over
  // from one test to the next.
  CXMLDOMDocument2 doc_ = NewDocument();
};

TEST_F(DomWrapperTest, LoadXmlAnswersWithTheDomsFlagsAndParseError) {
  // The wrapper passes on the COM boolean, where true is -1 and false is 0, so comparing with 1
  // would fail on success.
  EXPECT_EQ(doc_.LoadXML("<root><a/></root>"), -1);
  EXPECT_EQ(doc_.GetParseError().GetErrorCode(), 0);

  EXPECT_EQ(doc_.LoadXML("<root>\n  <a>\n</root>"), 0);
  qor_base::CXMLDOMParseError error = doc_.GetParseError();
  EXPECT_NE(error.GetErrorCode(), 0);
  EXPECT_FALSE(error.GetReason().IsEmpty());
  EXPECT_EQ(error.GetLine(), 3);
  EXPECT_EQ(Str(error.GetSrcText()), "</root>");
  EXPECT_GT(error.GetLinepos(), 0);
  // A failed load leaves the document empty.
  EXPECT_TRUE(!doc_.GetDocumentElement());
  EXPECT_TRUE(!doc_.GetFirstChild());

  // Empty text has no root element, so it is a failed load with an error code, not a successful
  // load of an empty document.
  EXPECT_EQ(doc_.LoadXML(""), 0);
  EXPECT_NE(doc_.GetParseError().GetErrorCode(), 0);
  // An undeclared prefix is not well formed either.
  EXPECT_EQ(doc_.LoadXML("<p:root/>"), 0);
}

TEST_F(DomWrapperTest, SelectionsThatFindNothingAndQueriesThatAreNotXPath) {
  ASSERT_EQ(doc_.LoadXML("<root><item id='1'/><item id='2'/></root>"), -1);
  EXPECT_EQ(doc_.SelectNodes("//item").GetLength(), 2);
  EXPECT_EQ(doc_.SelectNodes("//missing").GetLength(), 0);
  // Finding nothing is a normal answer: the list has length 0 and the single node is an empty
  // wrapper. Code that calls SelectSingleNode has to test the wrapper before using it.
  CXMLDOMNode none = doc_.SelectSingleNode("//missing");
  EXPECT_TRUE(!none);
  EXPECT_EQ(static_cast<com::IXMLDOMNode*>(none), nullptr);
  // The predicate keeps the second item and the last step moves to its attribute node, whose text
  // is the value "2".
  EXPECT_EQ(Str(doc_.SelectSingleNode("//item[@id='2']/@id").GetText()), "2");
  // The third query is valid XPath but yields a number, not a node set, so it fails just like the
  // malformed ones.
  for (const char* bad : {"//item[", "", "count(//item)", "//@@"})
    EXPECT_EQ(Raised([&] { doc_.SelectNodes(bad); }), com::E_FAIL) << bad;
  EXPECT_EQ(Raised([&] { doc_.SelectSingleNode("///"); }), com::E_FAIL);
}

TEST_F(DomWrapperTest, TheEndOfSiblingsListsAndMapsGivesEmptyWrappers) {
  ASSERT_EQ(doc_.LoadXML("<root a='1' b='2'><x/><y>t</y></root>"), -1);
  CXMLDOMNode root = doc_.GetFirstChild();
  EXPECT_EQ(Str(root.GetNodeName()), "root");
  EXPECT_EQ(root.HasChildNodes(), -1);
  CXMLDOMNode y = root.GetLastChild();
  // The last child has no next sibling, and the wrapper answers with an empty one instead of
  // raising, so a loop over siblings can end on that test.
  EXPECT_TRUE(!y.GetNextSibling());
  EXPECT_EQ(y.GetFirstChild().HasChildNodes(), 0);

  qor_base::CXMLDOMNodeList children = root.GetChildNodes();
  ASSERT_EQ(children.GetLength(), 2);
  // Indexes start at 0, so with two children 1 is the last. Both 2 and -1 fall outside and give
  // empty wrappers, not exceptions.
  EXPECT_FALSE(!children.GetItem(1));
  EXPECT_TRUE(!children.GetItem(2));
  EXPECT_TRUE(!children.GetItem(-1));

  qor_base::CXMLDOMNamedNodeMap attributes = root.GetAttributes();
  ASSERT_EQ(attributes.GetLength(), 2);
  EXPECT_EQ(Str(attributes.GetItem(1).GetNodeName()), "b");
  EXPECT_TRUE(!attributes.GetItem(2));
  // A name that is absent is treated like an index past the end.
  EXPECT_TRUE(!attributes.GetNamedItem("c"));
  // Text nodes have no attribute map.
  EXPECT_TRUE(!y.GetFirstChild().GetAttributes());
}

TEST_F(DomWrapperTest, TextOutsideCodePage936ComesBackReplaced) {
  // U+0E01 (Thai) and U+1F600 have no GBK form; U+4E2D does.
  ASSERT_EQ(doc_.LoadXML("<r name='&#x0E01;'>\xD6\xD0&#x1F600;x</r>"), -1);
  // The bytes D6 D0 are the GBK form of U+4E2D and come back unchanged.
  CXMLDOMNode r = doc_.GetFirstChild();
  // U+1F600 takes two UTF-16 units, yet a single question mark stands for it.
  EXPECT_EQ(Str(r.GetText()), "\xD6\xD0?x");
  EXPECT_EQ(Str(r.GetAttributes().GetItem(0).GetText()), "?");
  // The XML text goes through the same conversion: the characters are not turned back into
  // references, so the loss is permanent if this text is saved. The attribute's single quotes come
  // back as double ones.
  EXPECT_EQ(Str(r.GetXml()), "<r name=\"?\">\xD6\xD0?x</r>");
}

TEST_F(DomWrapperTest, LoadXmlTakesTextWhateverItsDeclarationSays) {
  // The text is already characters when the parser gets it, so the declared encoding must not be
  // applied again. Even a name that no converter knows has to load.
  for (const char* encoding : {"ISO-8859-1", "UTF-16", "Shift_JIS", "no-such-encoding"}) {
    std::string text = std::string("<?xml version='1.0' encoding='") + encoding + "'?><a>\xD6\xD0</a>";
    ASSERT_EQ(doc_.LoadXML(text.c_str()), -1) << encoding;
    EXPECT_EQ(Str(doc_.GetDocumentElement().GetText()), "\xD6\xD0");
  }
}

TEST_F(DomWrapperTest, AnEmptyWrapperRaisesEPointerButGetTextAnswersEmpty) {
  // A default-constructed wrapper holds no interface pointer. GetText on a plain node is the
  // exception that tolerates this; the other calls below raise.
  CXMLDOMNode empty;
  EXPECT_TRUE(empty.GetText().IsEmpty());
  EXPECT_EQ(Raised([&] { empty.GetNodeName(); }), com::E_POINTER);
  EXPECT_EQ(Raised([&] { empty.GetXml(); }), com::E_POINTER);
  qor_base::CXMLDOMElement element;
  // The element's GetText does not share the tolerance of the node's, so the same call behaves
  // differently by static wrapper type.
  EXPECT_EQ(Raised([&] { element.GetText(); }), com::E_POINTER);
  CXMLDOMDocument2 document;
  EXPECT_EQ(Raised([&] { document.LoadXML("<a/>"); }), com::E_POINTER);
  qor_base::CXMLDOMNodeList list;
  EXPECT_EQ(Raised([&] { list.GetLength(); }), com::E_POINTER);
}

TEST_F(DomWrapperTest, AFactoryOfARemovedClassRaisesTheCreationsResult) {
  // doc_ was created before the class is removed and stays alive, which lets it serve as the outer
  // object further down. TearDown puts the class back.
  ASSERT_TRUE(qor_platform::UnregisterComClass(com::CLSID_DOMDocument60));
  EXPECT_EQ(
      Raised([] { qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL); }),
      com::REGDB_E_CLASSNOTREG);
  // The other versions still serve documents.
  EXPECT_EQ(
      qor_base::CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL).LoadXML("<a/>"), -1);
  // An outer object is refused, as is the document's event interface.
  com::IUnknown* outer = doc_.GetP();
  // The 6.0 class is gone by now, so this uses the version-independent one; otherwise the missing
  // class would hide the aggregation error.
  EXPECT_EQ(Raised([&] { qor_base::CDOMDocumentClass::CreateXMLDOMDocument2(outer, com::CLSCTX_ALL); }),
            com::CLASS_E_NOAGGREGATION);
  EXPECT_EQ(
      Raised([] { qor_base::CDOMDocumentClass::CreateXMLDOMDocumentEvents(nullptr, com::CLSCTX_ALL); }),
      com::E_NOINTERFACE);
}

TEST_F(DomWrapperTest, EveryFactoryCreatesItsObject) {
  using namespace qor_base;  // NOLINT
  // The braced list keeps all nine documents alive together, and d is a copy of the wrapper in
  // turn.
  for (CXMLDOMDocument2 d :
       {CDOMDocumentClass::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CDOMDocument26Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CDOMDocument30Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CFreeThreadedDOMDocumentClass::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CFreeThreadedDOMDocument26Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CFreeThreadedDOMDocument30Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL),
        CFreeThreadedDOMDocument40Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL)}) {
    // Every version selects with XPath.
    ASSERT_EQ(d.LoadXML("<a><b/><b/></a>"), -1);
    // Of the two <b> elements only the second is at position last(), so one node is expected; an
    // engine that ignored the predicate would give 2.
    EXPECT_EQ(d.SelectNodes("/a/b[last()]").GetLength(), 1);
  }
  EXPECT_EQ(CXMLSchemaCacheClass::CreateXMLDOMSchemaCollection(nullptr, com::CLSCTX_ALL).GetLength(), 0);
  EXPECT_EQ(CXMLSchemaCache26Class::CreateXMLDOMSchemaCollection(nullptr, com::CLSCTX_ALL).GetLength(),
            0);
  EXPECT_EQ(CXMLSchemaCache30Class::CreateXMLDOMSchemaCollection(nullptr, com::CLSCTX_ALL).GetLength(),
            0);
  // Here -1 is the COM true: a new version 4.0 cache validates on load until told otherwise.
  EXPECT_EQ(
      CXMLSchemaCache40Class::CreateXMLDOMSchemaCollection2(nullptr, com::CLSCTX_ALL).GetValidateOnLoad(),
      -1);
  // A new template has no stylesheet, which shows as an empty wrapper and not as an exception.
  for (CXSLTemplate t : {CXSLTemplateClass::CreateXSLTemplate(nullptr, com::CLSCTX_ALL),
                         CXSLTemplate26Class::CreateXSLTemplate(nullptr, com::CLSCTX_ALL),
                         CXSLTemplate30Class::CreateXSLTemplate(nullptr, com::CLSCTX_ALL),
                         CXSLTemplate40Class::CreateXSLTemplate(nullptr, com::CLSCTX_ALL)})
    EXPECT_TRUE(!t.GetStylesheet());
  // State 0 means that the request has not been opened, so no network is touched here.
  for (CXMLHTTPRequest r : {CXMLHTTPClass::CreateXMLHTTPRequest(nullptr, com::CLSCTX_ALL),
                            CXMLHTTP26Class::CreateXMLHTTPRequest(nullptr, com::CLSCTX_ALL),
                            CXMLHTTP30Class::CreateXMLHTTPRequest(nullptr, com::CLSCTX_ALL),
                            CXMLHTTP40Class::CreateXMLHTTPRequest(nullptr, com::CLSCTX_ALL)})
    EXPECT_EQ(r.GetReadyState(), 0);
  // These factories are used through raw pointers, which count nothing themselves, so the
  // reference received is released by hand.
  for (com::IServerXMLHTTPRequest2* r :
       {CServerXMLHTTPClass::CreateServerXMLHTTPRequest2(nullptr, com::CLSCTX_ALL),
        CServerXMLHTTP30Class::CreateServerXMLHTTPRequest2(nullptr, com::CLSCTX_ALL),
        CServerXMLHTTP40Class::CreateServerXMLHTTPRequest2(nullptr, com::CLSCTX_ALL)}) {
    ASSERT_NE(r, nullptr);
    r->Release();
  }
}

TEST_F(DomWrapperTest, ResultsAreIndependentOfTheWrapperThatMadeThem) {
  // Declared outside the block so that it outlives the document wrapper.
  CXMLDOMNode child;
  {
    CXMLDOMDocument2 d = NewDocument();
    ASSERT_EQ(d.LoadXML("<a><b>kept</b></a>"), -1);
    child = d.SelectSingleNode("/a/b");
  }
  // The node still reads, and still reaches its document and root element, after the wrapper that
  // loaded them is gone. Callers may keep a node without keeping the document wrapper.
  EXPECT_EQ(Str(child.GetText()), "kept");
  EXPECT_EQ(Str(child.GetOwnerDocument().GetDocumentElement().GetNodeName()), "a");
}

}  // namespace
