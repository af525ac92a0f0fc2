// Transforms through CXSLTemplate / CXSLProcessor and TransformNode give what
// xsltproc gives on the same files; parameters, start modes, extension
// objects and DOM output.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/xml/msxml_wrappers.h"
#include "platform/com/dispatch.h"
#include "platform/testing/scratch_test.h"
#include "platform/text/code_page.h"

using qor_base::CXMLDOMDocument2;

namespace {

// Runs style sheets over small documents and compares the text or result tree they give. For the
// three sheets above the expected text comes from running xsltproc on the same files; the other
// tests state theirs literally. The processor path has a fixed order: give the template its style
// sheet, create the processor, set the input, add parameters or objects, call Transform, then
// fetch the output. Each output is a raw VARIANT that the test clears itself once its text has
// been copied out.
const char kInput[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<quotes market=\"sh\">\n"
    "  <quote code=\"600000\" name=\"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0\" price=\"10.52\"/>\n"  // 浦发银行
                                                                                              // in GBK
    "  <quote code=\"600036\" name=\"&#x62DB;&#x5546;&#x94F6;&#x884C;\" price=\"35.10\"/>\n"
    "  <note>a &amp; b &lt; c</note>\n"
    "</quotes>\n";

// Three outputs: GBK XML with indentation, HTML, plain text.
const char* const kSheets[] = {
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "  <xsl:output method=\"xml\" encoding=\"GBK\" indent=\"yes\"/>\n"
    "  <xsl:param name=\"title\" select=\"'none'\"/>\n"
    "  <xsl:template match=\"/quotes\">\n"
    "    <list title=\"{$title}\" count=\"{count(quote)}\">\n"
    "      <xsl:for-each select=\"quote\"><xsl:sort select=\"@price\" data-type=\"number\" "
    "order=\"descending\"/>\n"
    "        <item><xsl:value-of select=\"concat(@code, ' ', @name)\"/></item>\n"
    "      </xsl:for-each>\n"
    "      <xsl:copy-of select=\"note\"/>\n"
    "    </list>\n"
    "  </xsl:template>\n"
    "</xsl:stylesheet>\n",
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "  <xsl:output method=\"html\"/>\n"
    "  <xsl:param name=\"title\" select=\"'none'\"/>\n"
    "  <xsl:template match=\"/\">\n"
    "    <html><body><h1><xsl:value-of select=\"$title\"/></h1><br/>\n"
    "      <xsl:for-each select=\"//quote\"><p><xsl:value-of select=\"@price\"/></p></xsl:for-each>\n"
    "    </body></html>\n"
    "  </xsl:template>\n"
    "</xsl:stylesheet>\n",
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "  <xsl:output method=\"text\" encoding=\"UTF-8\"/>\n"
    "  <xsl:param name=\"title\" select=\"'none'\"/>\n"
    "  <xsl:template match=\"/\"><xsl:value-of select=\"$title\"/>:<xsl:for-each select=\"//quote\">"
    "<xsl:value-of select=\"@name\"/>=<xsl:value-of select=\"@price * 2\"/>;</xsl:for-each>"
    "<xsl:value-of select=\"//note\"/></xsl:template>\n"
    "</xsl:stylesheet>\n",
};

// Runs a shell command and returns what it writes to standard output. If the pipe cannot be
// opened, or the command is not found, the result is empty, which is why the caller checks that
// before comparing.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  // Output longer than the buffer arrives in pieces: 5000 bytes are appended as 4096 and then 904.
  // Appending by count keeps zero bytes too.
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Returns a copy, so the text outlives the VariantClear that follows. A variant of another type
// gives a marker that matches no expected output, and its bstrVal is not read.
std::u16string TextOf(const com::VARIANT& v) {
  return v.vt == com::VT_BSTR ? std::u16string(qor_platform::BstrView(v.bstrVal)) : u"<not text>";
}

// xsltproc's output as text: GBK for the style sheet that says so, else UTF-8.
std::u16string Decoded(const std::string& bytes, bool gbk) {
  // Both sides are compared as UTF-16, so the sheets' different output encodings do not matter to
  // the comparison.
  return gbk ? qor_platform::GbkToUtf16(bytes) : qor_platform::Utf8ToUtf16(bytes);
}

class TransformTest : public qor_test::ScratchTest {
 protected:
  CXMLDOMDocument2 Loaded(const std::string& file, const std::string& bytes) {
    // Binary mode keeps the bytes as given, and the temporary stream is closed before Load opens
    // the file.
    std::ofstream(file, std::ios::binary) << bytes;
    CXMLDOMDocument2 doc = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
    // An EXPECT, because an ASSERT returns without a value and cannot be used in a method that
    // returns a document.
    EXPECT_EQ(doc.Load(file.c_str()), -1) << file << ": " << doc.GetParseError().GetReason().str();
    return doc;
  }
};

TEST_F(TransformTest, OutputMatchesXsltproc) {
  // The input as UTF-8 bytes: the GBK name above turned to UTF-8.
  std::string input = kInput;
  // The file declares UTF-8, so the GBK name has to be converted before it is written. Four
  // characters of two bytes each make the 8 bytes replaced, and 12 bytes of UTF-8 take their
  // place. The second name is written as character references and needs no change.
  input.replace(input.find("\xC6\xD6"), 8, qor_platform::GbkToUtf8("\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"));
  CXMLDOMDocument2 source = Loaded(dir_ + "/in.xml", input);
  for (size_t i = 0; i < sizeof kSheets / sizeof *kSheets; ++i) {
    SCOPED_TRACE(i);
    std::string sheet_file = dir_ + "/sheet" + std::to_string(i) + ".xsl";
    CXMLDOMDocument2 sheet = Loaded(sheet_file, kSheets[i]);
    // Only the first sheet asks for GBK output.
    bool gbk = i == 0;

    // TransformNode, parameters at their defaults.
    std::u16string expected = Decoded(Output("xsltproc " + sheet_file + " " + dir_ + "/in.xml"), gbk);
    // Stops here if xsltproc gave nothing, so that two empty results cannot pass as a match.
    ASSERT_FALSE(expected.empty());
    // With the third sheet and the default title this is "none:", then each name with its doubled
    // price, 21.04 and 70.2, then the note as "a & b < c".
    EXPECT_EQ(qor_platform::GbkToUtf16(source.TransformNode(sheet).str()), expected);

    // A processor of a template, with a parameter that needs escaping.
    const char kTitle[] = "\xB1\xEA\xCC\xE2 'a' & <b>";  // 标题 in GBK
    std::string title_utf8 = qor_platform::GbkToUtf8(kTitle);
    // The title reaches xsltproc through a file and a quoted $(cat ...). The shell does not
    // interpret the result of the substitution again, so the quotes, the ampersand and the angle
    // brackets arrive unchanged.
    std::ofstream(dir_ + "/title.txt") << title_utf8;
    // With --stringparam the value is taken as plain text and not evaluated as an XPath
    // expression, which is also how AddParameter has to treat its string.
    expected = Decoded(Output("xsltproc --stringparam title \"$(cat " + dir_ + "/title.txt)\" " +
                              sheet_file + " " + dir_ + "/in.xml"),
                       gbk);
    qor_base::CXSLTemplate templ =
        qor_base::CXSLTemplateClass::CreateXSLTemplate(nullptr, com::CLSCTX_ALL);
    // The processor gets its style sheet through the template, so this comes before
    // CreateProcessor.
    templ.SetRefStylesheet(sheet);
    qor_base::CXSLProcessor processor = templ.CreateProcessor();
    processor.SetInput(com::_variant_t(static_cast<com::IDispatch*>(source.GetP())));
    processor.AddParameter("title", kTitle, "");
    EXPECT_EQ(processor.Transform(), -1);
    EXPECT_EQ(processor.GetReadyState(), 4);
    com::VARIANT output = processor.GetOutput();
    EXPECT_EQ(TextOf(output), expected);
    // The VARIANT has no destructor to free its string, so each one fetched is cleared by hand.
    com::VariantClear(&output);
  }
}

TEST_F(TransformTest, AStringParameterMayHoldBothKindsOfQuote) {
  CXMLDOMDocument2 source = Loaded(dir_ + "/in.xml", "<r/>");
  CXMLDOMDocument2 sheet = Loaded(dir_ + "/text.xsl", kSheets[2]);
  qor_base::CXSLTemplate templ = qor_base::CXSLTemplateClass::CreateXSLTemplate(nullptr, com::CLSCTX_ALL);
  templ.SetRefStylesheet(sheet);
  qor_base::CXSLProcessor processor = templ.CreateProcessor();
  processor.SetInput(com::_variant_t(static_cast<com::IDispatch*>(source.GetP())));
  // An XPath 1.0 string literal has no escape for its own delimiter, so no single literal can hold
  // this value.
  processor.AddParameter("title", "'a' \"b\" 'c'", "");
  ASSERT_EQ(processor.Transform(), -1);
  com::VARIANT output = processor.GetOutput();
  // The input has no quote or note elements, so only the title and the colon after it remain.
  EXPECT_EQ(TextOf(output), u"'a' \"b\" 'c':");
  com::VariantClear(&output);
}

TEST_F(TransformTest, NumbersBooleansNodesModesAndDomOutput) {
  CXMLDOMDocument2 source =
      qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  ASSERT_EQ(source.LoadXML("<r><v>1</v><v>2</v><v>3</v></r>"), -1);
  CXMLDOMDocument2 sheet = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  ASSERT_EQ(
      sheet.LoadXML(
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:output method='text'/><xsl:param name='n'/><xsl:param name='flag'/><xsl:param "
          "name='picked'/>"
          "<xsl:template match='/'><xsl:value-of select='$n * 2'/>,<xsl:value-of select='$flag'/>,"
          "<xsl:value-of select='sum($picked)'/></xsl:template>"
          "<xsl:template match='/' mode='brief'>brief <xsl:value-of select='count(//v)'/></xsl:template>"
          "</xsl:stylesheet>"),
      -1);
  qor_base::CXSLTemplate templ = qor_base::CXSLTemplateClass::CreateXSLTemplate(nullptr, com::CLSCTX_ALL);
  templ.SetRefStylesheet(sheet);
  qor_base::CXSLProcessor processor = templ.CreateProcessor();
  processor.SetInput(com::_variant_t(static_cast<com::IDispatch*>(source.GetP())));
  // Parameters keep their types: the number can be multiplied, 1.25 * 2 = 2.5, and the boolean
  // prints as true.
  processor.AddParameter("n", 1.25, "");
  processor.AddParameter("flag", true, "");
  // Selects the v elements holding 2 and 3. The list is passed as a node set, so sum() in the
  // sheet gives 5.
  qor_base::CXMLDOMNodeList picked = source.SelectNodes("//v[. > 1]");
  processor.AddParameter("picked", com::_variant_t(static_cast<com::IDispatch*>(picked.GetP())), "");
  ASSERT_EQ(processor.Transform(), -1);
  com::VARIANT out = processor.GetOutput();
  EXPECT_EQ(TextOf(out), u"2.5,true,5");
  com::VariantClear(&out);

  // The same processor runs again with its input still set. The start mode now picks the second
  // template, which prints the count of v elements, 3, and ignores the parameters.
  processor.SetStartMode("brief", "");
  EXPECT_EQ(processor.GetStartMode().str(), "brief");
  ASSERT_EQ(processor.Transform(), -1);
  out = processor.GetOutput();
  EXPECT_EQ(TextOf(out), u"brief 3");
  com::VariantClear(&out);

  // A document as the output receives the result tree.
  CXMLDOMDocument2 result =
      qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  CXMLDOMDocument2 copier =
      qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  ASSERT_EQ(
      copier.LoadXML("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                     "<xsl:template match='/r'><sum><xsl:value-of select='sum(v)'/></sum></xsl:template>"
                     "</xsl:stylesheet>"),
      -1);
  // The result document starts empty and is filled by the transform; the sum is 1 + 2 + 3 = 6.
  source.TransformNodeToObject(copier, com::_variant_t(static_cast<com::IDispatch*>(result.GetP())));
  EXPECT_EQ(result.GetDocumentElement().GetXml().str(), "<sum>6</sum>");
  // A style sheet that is not one raises.
  try {
    // The source's root is r, not a style sheet, so using it as one must throw. Reaching the next
    // line is therefore the failure.
    source.TransformNode(source);
    ADD_FAILURE() << "no exception";
  } catch (qor_base::CComException* e) {
    EXPECT_EQ(e->m_hr, com::E_FAIL);
    e->Delete();
  }
}

// An extension object: add(a, b) through IDispatch.
class Adder final : public com::IDispatch {
 public:
  // Answers for the two interfaces it has and takes a reference for the caller. For others it sets
  // the pointer to null, as COM requires.
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch) {
      *out = this;
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return ++refs_; }
  // Counts but does not delete at zero, because the object lives on the test's stack.
  com::ULONG Release() override { return --refs_; }
  com::HRESULT GetTypeInfoCount(com::UINT* n) override {
    *n = 0;
    return com::S_OK;
  }
  com::HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  // Knows a single name and gives it id 1, the id Invoke checks for. Other names are reported as
  // unknown.
  com::HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR* names, com::UINT, com::LCID,
                             com::DISPID* ids) override {
    if (std::u16string(names[0]) != u"add") return com::DISP_E_UNKNOWNNAME;
    ids[0] = 1;
    return com::S_OK;
  }
  // DISPPARAMS holds the arguments in reverse, so for add(2, 3) rgvarg[0] is 3 and rgvarg[1] is 2.
  // The first argument is weighted by ten to make the order visible: 3 + 10 * 2 = 23, where
  // swapped arguments would give 32. Both are read as doubles, the type of XPath numbers.
  com::HRESULT Invoke(com::DISPID id, com::REFIID, com::LCID, com::WORD, com::DISPPARAMS* params,
                      com::VARIANT* result, com::EXCEPINFO*, com::UINT*) override {
    if (id != 1 || params->cArgs != 2) return com::DISP_E_TYPEMISMATCH;
    result->vt = com::VT_R8;
    result->dblVal = params->rgvarg[0].dblVal + 10 * params->rgvarg[1].dblVal;  // last argument first
    return com::S_OK;
  }
  // Starts at zero, not one: the test itself holds no counted reference, so the count shows just
  // what others hold.
  com::ULONG refs_ = 0;
};

TEST_F(TransformTest, ExtensionObjectsAnswerThroughIDispatch) {
  CXMLDOMDocument2 source =
      qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  ASSERT_EQ(source.LoadXML("<r/>"), -1);
  CXMLDOMDocument2 sheet = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  // The ext prefix is bound to urn:adder, the same namespace the object is registered under below;
  // that match is what leads the call to it.
  ASSERT_EQ(
      sheet.LoadXML("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                    "xmlns:ext='urn:adder'><xsl:output method='text'/>"
                    "<xsl:template match='/'><xsl:value-of select='ext:add(2, 3)'/></xsl:template>"
                    "</xsl:stylesheet>"),
      -1);
  Adder adder;
  {
    // The template and processor live in an inner block so that they are destroyed before the
    // reference count is checked.
    qor_base::CXSLTemplate templ =
        qor_base::CXSLTemplateClass::CreateXSLTemplate(nullptr, com::CLSCTX_ALL);
    templ.SetRefStylesheet(sheet);
    qor_base::CXSLProcessor processor = templ.CreateProcessor();
    processor.SetInput(com::_variant_t(static_cast<com::IDispatch*>(source.GetP())));
    processor.AddObject(&adder, "urn:adder");
    ASSERT_EQ(processor.Transform(), -1);
    com::VARIANT out = processor.GetOutput();
    EXPECT_EQ(TextOf(out), u"23");
    com::VariantClear(&out);
  }
  // Whatever references were taken during the transform have been given back, and before adder
  // itself goes out of scope.
  EXPECT_EQ(adder.refs_, 0u);
}

}  // namespace
