// Schema collections over libxml2's XSD validation, and validation against
// a DTD's declarations.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/xml/msxml_wrappers.h"
#include "base/xml/tests/raised.h"
#include "platform/testing/scratch_test.h"

using qor_base::CXMLDOMDocument2;

namespace {

// Builds schema collections from files and in-memory documents, attaches them to documents and
// checks which texts pass. Validation is reached two ways: during LoadXML, where a failure makes
// the load return 0, and through Validate on a document already loaded, which reports by error
// code. A collection has to be filled and handed over with SetRefSchemas before the load or
// Validate call that should use it. The last test needs no collection, because its rules come from
// a DTD inside the text.
const char kQuotesSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:quotes'"
    " xmlns='urn:quotes' elementFormDefault='qualified'>"
    "  <xs:include schemaLocation='types.xsd'/>"
    "  <xs:element name='quotes'><xs:complexType><xs:sequence>"
    "    <xs:element name='quote' maxOccurs='unbounded'><xs:complexType>"
    "      <xs:attribute name='code' type='code' use='required'/>"
    "      <xs:attribute name='price' type='xs:decimal'/>"
    "    </xs:complexType></xs:element>"
    "  </xs:sequence></xs:complexType></xs:element>"
    "</xs:schema>";

// Has no default namespace and no elements of its own. It supplies the type named code, which the
// other schema's include needs in order to compile.
const char kTypesSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:quotes'>"
    "  <xs:simpleType name='code'><xs:restriction base='xs:string'><xs:pattern value='[0-9]{6}'/>"
    "  </xs:restriction></xs:simpleType>"
    "</xs:schema>";

const char kValid[] = "<quotes xmlns='urn:quotes'><quote code='600000' price='10.52'/></quotes>";
// Differs from the valid text in one character: 60000X is five digits and a letter, so it fails
// the pattern [0-9]{6}.
const char kInvalid[] = "<quotes xmlns='urn:quotes'><quote code='60000X' price='10.52'/></quotes>";

using xml_test::Raised;

class SchemaTest : public qor_test::ScratchTest {
 protected:
  // Both files go into one directory because the include names types.xsd by a relative path. Each
  // temporary stream closes at the end of its statement, so the files are complete before a test
  // adds them.
  void SetUp() override {
    std::ofstream(dir_ + "/quotes.xsd") << kQuotesSchema;
    std::ofstream(dir_ + "/types.xsd") << kTypesSchema;
  }
  CXMLDOMDocument2 NewDocument() {
    return qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  }
  // Wraps an interface pointer in a variant, the form in which SetRefSchemas and the document form
  // of Add are given their objects here.
  static com::_variant_t Object(com::IDispatch* p) { return com::_variant_t(p); }
};

TEST_F(SchemaTest, ValidationAcceptsValidAndRefusesInvalidDocuments) {
  qor_base::CXMLDOMSchemaCollection2 schemas =
      qor_base::CXMLSchemaCache40Class::CreateXMLDOMSchemaCollection2(nullptr, com::CLSCTX_ALL);
  schemas.Add("urn:quotes", (dir_ + "/quotes.xsd").c_str());
  // The included types.xsd does not count as an entry of its own.
  EXPECT_EQ(schemas.GetLength(), 1);
  EXPECT_EQ(schemas.GetNamespaceURI(0).str(), "urn:quotes");
  // Get yields a node whose first child is the schema element; the base name leaves out the xs
  // prefix.
  EXPECT_EQ(schemas.Get("urn:quotes").GetFirstChild().GetBaseName().str(), "schema");

  CXMLDOMDocument2 doc = NewDocument();
  doc.SetRefSchemas(Object(schemas.GetP()));
  // Validation on load.
  EXPECT_EQ(doc.LoadXML(kValid), -1);
  // A fresh document validates while it loads, so this well-formed text is refused for its code
  // value alone.
  EXPECT_EQ(doc.LoadXML(kInvalid), 0);
  qor_base::CXMLDOMParseError error = doc.GetParseError();
  EXPECT_NE(error.GetErrorCode(), 0);
  EXPECT_NE(error.GetReason().str().find("60000X"), std::string::npos) << error.GetReason().str();

  // Validation afterwards.
  doc.SetValidateOnParse(0);
  // With validation on parse off, the same text loads, and the error shows only when Validate is
  // called.
  ASSERT_EQ(doc.LoadXML(kInvalid), -1);
  EXPECT_NE(doc.Validate().GetErrorCode(), 0);
  ASSERT_EQ(doc.LoadXML(kValid), -1);
  EXPECT_EQ(doc.Validate().GetErrorCode(), 0);
  // Passes by not throwing; there is no result to compare.
  schemas.Validate();
}

TEST_F(SchemaTest, SchemasOfSeveralNamespacesValidateOneDocument) {
  CXMLDOMDocument2 extra = NewDocument();
  // The strict wildcard requires a declaration for whatever urn:quotes element stands in the
  // wrapper, so checking one document needs both schemas together.
  ASSERT_EQ(
      extra.LoadXML("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:extra'>"
                    "<xs:element name='note' type='xs:string'/>"
                    "<xs:element name='wrapper'><xs:complexType><xs:sequence>"
                    "<xs:any namespace='urn:quotes' processContents='strict'/>"
                    "</xs:sequence></xs:complexType></xs:element></xs:schema>"),
      -1);
  qor_base::CXMLDOMSchemaCollection schemas =
      qor_base::CXMLSchemaCacheClass::CreateXMLDOMSchemaCollection(nullptr, com::CLSCTX_ALL);
  schemas.Add("urn:quotes", (dir_ + "/quotes.xsd").c_str());
  schemas.Add("urn:extra", Object(extra.GetP()));
  EXPECT_EQ(schemas.GetLength(), 2);
  CXMLDOMDocument2 doc = NewDocument();
  doc.SetValidateOnParse(0);
  doc.SetRefSchemas(Object(schemas.GetP()));
  // Content of one namespace inside an element of the other, checked strictly.
  ASSERT_EQ(
      doc.LoadXML("<e:wrapper xmlns:e='urn:extra'><q:quotes xmlns:q='urn:quotes'><q:quote code='000001'/>"
                  "</q:quotes></e:wrapper>"),
      -1);
  EXPECT_EQ(doc.Validate().GetErrorCode(), 0) << doc.Validate().GetReason().str();
  // Only the inner code differs from the text before: one digit instead of six. The failure shows
  // that the wildcard's content is really checked.
  ASSERT_EQ(
      doc.LoadXML("<e:wrapper xmlns:e='urn:extra'><q:quotes xmlns:q='urn:quotes'><q:quote code='1'/>"
                  "</q:quotes></e:wrapper>"),
      -1);
  EXPECT_NE(doc.Validate().GetErrorCode(), 0);
  // The note element is a plain xs:string, so a child element breaks its type.
  ASSERT_EQ(doc.LoadXML("<e:note xmlns:e='urn:extra'><child/></e:note>"), -1);
  EXPECT_NE(doc.Validate().GetErrorCode(), 0);

  // The document keeps the collection it was given earlier. Removing a schema changes its next
  // validation without another SetRefSchemas, and the text below would be valid if urn:extra were
  // still there.
  schemas.Remove("urn:extra");
  EXPECT_EQ(schemas.GetLength(), 1);
  ASSERT_EQ(doc.LoadXML("<e:note xmlns:e='urn:extra'>text</e:note>"), -1);
  EXPECT_NE(doc.Validate().GetErrorCode(), 0);  // no schema declares it now
}

TEST_F(SchemaTest, SchemasThatCannotBeAdded) {
  qor_base::CXMLDOMSchemaCollection2 schemas =
      qor_base::CXMLSchemaCache40Class::CreateXMLDOMSchemaCollection2(nullptr, com::CLSCTX_ALL);
  // The wrong namespace, not a schema, a schema that does not compile, not local.
  EXPECT_EQ(Raised([&] { schemas.Add("urn:other", (dir_ + "/quotes.xsd").c_str()); }), com::E_FAIL);
  CXMLDOMDocument2 not_schema = NewDocument();
  ASSERT_EQ(not_schema.LoadXML("<root/>"), -1);
  EXPECT_EQ(Raised([&] { schemas.Add("", Object(not_schema.GetP())); }), com::E_FAIL);
  CXMLDOMDocument2 broken = NewDocument();
  // Well formed, so it loads as a document; Add fails later, because the type it names is declared
  // nowhere.
  ASSERT_EQ(broken.LoadXML("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                           "<xs:element name='a' type='missing'/></xs:schema>"),
            -1);
  EXPECT_EQ(Raised([&] { schemas.Add("", Object(broken.GetP())); }), com::E_FAIL);
  EXPECT_EQ(Raised([&] { schemas.Add("urn:quotes", "http://127.0.0.1:9/quotes.xsd"); }),
            com::E_ACCESSDENIED);
  // None of the refused schemas left an entry behind.
  EXPECT_EQ(schemas.GetLength(), 0);
  // The schema object model has no stand-in.
  EXPECT_EQ(Raised([&] { schemas.GetSchema("urn:quotes"); }), com::E_NOTIMPL);
  EXPECT_EQ(Raised([&] { schemas.Get_newEnum(); }), com::E_NOTIMPL);
}

TEST_F(SchemaTest, DocumentsValidateAgainstTheirDtdDeclarations) {
  CXMLDOMDocument2 doc = NewDocument();
  const char kDtd[] =
      "<!DOCTYPE list [<!ELEMENT list (item*)><!ELEMENT item (#PCDATA)>"
      "<!ATTLIST item id ID #REQUIRED>]>";
  EXPECT_EQ(doc.LoadXML((std::string(kDtd) + "<list><item id='a1'>x</item></list>").c_str()), -1);
  // The lookup works because the DTD declares the attribute as type ID. An unknown value gives an
  // empty wrapper, not an exception.
  EXPECT_EQ(doc.NodeFromID("a1").GetText().str(), "x");
  EXPECT_TRUE(!doc.NodeFromID("b2"));
  EXPECT_EQ(doc.GetDoctype().GetName().str(), "list");
  EXPECT_EQ(doc.LoadXML((std::string(kDtd) + "<list><other/></list>").c_str()), 0);
  doc.SetValidateOnParse(0);
  EXPECT_EQ(doc.LoadXML((std::string(kDtd) + "<list><other/></list>").c_str()), -1);
  EXPECT_NE(doc.Validate().GetErrorCode(), 0);
  // Nothing to validate against.
  ASSERT_EQ(doc.LoadXML("<free/>"), -1);
  // Having neither a DTD nor a schema counts as an error, not as a pass.
  EXPECT_NE(doc.Validate().GetErrorCode(), 0);
}

}  // namespace
