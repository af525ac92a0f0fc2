// Building and changing documents through the wrappers: the tree rules,
// moves and copies, attribute maps, character data, typed values,
// selections and properties.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/xml/msxml_wrappers.h"
#include "base/xml/tests/raised.h"

using namespace qor_base;  // NOLINT: the wrappers under test

namespace {

using xml_test::Raised;

// The object's identity: its IUnknown pointer.
com::IUnknown* Identity(com::IUnknown* p) {
  com::IUnknown* unknown = nullptr;
  p->QueryInterface(com::IID_IUnknown, reinterpret_cast<void**>(&unknown));
  // QueryInterface added a reference that is dropped at once, so the result serves for comparing
  // alone; the caller's wrapper keeps the object alive.
  unknown->Release();
  return unknown;
}

CXMLDOMDocument2 NewDocument() {
  return CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
}

// Text of the root element alone, so the expected strings need no declaration or other prolog.
std::string Xml(CXMLDOMDocument2& d) { return d.GetDocumentElement().GetXml().str(); }

TEST(DomEditTest, BuildingADocumentNodeByNode) {
  CXMLDOMDocument2 doc = NewDocument();
  doc.AppendChild(doc.CreateProcessingInstruction("xml", "version=\"1.0\" encoding=\"GBK\""));
  CXMLDOMElement root = doc.CreateElement("列表");
  doc.SetRefDocumentElement(root);
  CXMLDOMElement item = doc.CreateElement("项目");
  item.SetAttribute("名称", "浦发 & \"银行\"");
  item.SetAttribute("价格", 10.5);
  item.AppendChild(doc.CreateTextNode("a<b"));
  root.AppendChild(item);
  root.AppendChild(doc.CreateComment("注释"));
  // The reference child goes in as a variant holding its IDispatch; the section lands before item
  // although it is created last.
  root.InsertBefore(doc.CreateCDATASection("]]"),
                    com::_variant_t(static_cast<com::IDispatch*>(item.GetP())));
  // The CDATA content is two brackets, which stand directly before the closing mark: ]] and then
  // ]]> read as ]]]]>.
  EXPECT_EQ(Xml(doc),
            "<列表><![CDATA[]]]]><项目 名称=\"浦发 &amp; &quot;银行&quot;\" 价格=\"10.5\">a&lt;b</项目>"
            "<!--注释--></列表>");
  // 38 counts bytes: 21 for the declaration, 2 for the line break, 6 for the root tag with its two
  // 2-byte GBK characters, and 9 for the CDATA opening. The encoding given above is absent from
  // this text.
  EXPECT_EQ(doc.GetXml().str().substr(0, 38), "<?xml version=\"1.0\"?>\r\n<列表><![CDATA[");
  // The price went in as a double, but an attribute without a data type comes back as a string;
  // VariantClear frees that BSTR.
  com::VARIANT price = item.GetAttribute("价格");
  EXPECT_EQ(price.vt, com::VT_BSTR);
  com::VariantClear(&price);
  com::VARIANT missing = item.GetAttribute("none");
  EXPECT_EQ(missing.vt, com::VT_NULL);
  EXPECT_EQ(item.GetNodeTypeString().str(), "element");
  com::VARIANT value = item.GetNodeValue();
  EXPECT_EQ(value.vt, com::VT_NULL);
  // The node type may be given as a number or, as in the next call, by its name.
  EXPECT_EQ(doc.CreateNode(com::_variant_t(int32_t{com::NODE_COMMENT}), "", "").GetNodeType(),
            com::NODE_COMMENT);
  CXMLDOMNode named = doc.CreateNode("element", "p:x", "urn:p");
  root.AppendChild(named);
  // Nobody set the declaration of p by hand: the namespace passed to CreateNode brings it into the
  // text.
  EXPECT_EQ(named.GetXml().str(), "<p:x xmlns:p=\"urn:p\"/>");
  EXPECT_EQ(named.GetNamespaceURI().str(), "urn:p");
  EXPECT_EQ(named.GetPrefix().str(), "p");
  EXPECT_EQ(named.GetBaseName().str(), "x");
  // An XML name cannot begin with a digit.
  EXPECT_EQ(Raised([&] { doc.CreateElement("1bad"); }), com::E_FAIL);
}

TEST(DomEditTest, TheTreeRulesOfTheDom) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<a><b><c/></b></a>"), -1);
  CXMLDOMElement a = doc.GetDocumentElement();
  CXMLDOMNode b = a.GetFirstChild();
  CXMLDOMNode c = b.GetFirstChild();
  // One document element; no text at the top; no node under its own descendant.
  EXPECT_EQ(Raised([&] { doc.AppendChild(doc.CreateElement("second")); }), com::E_FAIL);
  EXPECT_EQ(Raised([&] { doc.AppendChild(doc.CreateTextNode("x")); }), com::E_FAIL);
  EXPECT_EQ(Raised([&] { c.AppendChild(a); }), com::E_FAIL);
  // A node counts as lying under itself for this rule, so the direct case is refused like the
  // deeper one.
  EXPECT_EQ(Raised([&] { b.AppendChild(b); }), com::E_FAIL);
  // An attribute is no child of an element, and a text node can have no children.
  EXPECT_EQ(Raised([&] { c.AppendChild(doc.CreateAttribute("x")); }), com::E_FAIL);
  EXPECT_EQ(Raised([&] { doc.CreateTextNode("t").AppendChild(c); }), com::E_FAIL);
  // A wrong argument gives E_INVALIDARG, where a broken tree rule gives E_FAIL.
  EXPECT_EQ(Raised([&] { a.RemoveChild(c); }), com::E_INVALIDARG);  // not a's child
  EXPECT_EQ(Raised([&] { a.AppendChild(nullptr); }), com::E_INVALIDARG);
  // A node appended elsewhere moves.
  a.AppendChild(c);
  EXPECT_EQ(Xml(doc), "<a><b/><c/></a>");
  // Replacing and removing hand the old node back, still usable.
  CXMLDOMNode old = a.ReplaceChild(doc.CreateElement("d"), b);
  // b lost its child c to the move above, so it comes back empty.
  EXPECT_EQ(old.GetNodeName().str(), "b");
  EXPECT_TRUE(!old.GetParentNode());
  CXMLDOMNode gone = a.RemoveChild(c);
  EXPECT_EQ(Xml(doc), "<a><d/></a>");
  // The original nesting is turned round: c was inside b, and now b goes inside c while both are
  // detached.
  gone.AppendChild(old);
  EXPECT_EQ(gone.GetXml().str(), "<c><b/></c>");
  // The document element may be replaced by another element.
  doc.ReplaceChild(gone, a);
  EXPECT_EQ(Xml(doc), "<c><b/></c>");
  // The new root hangs under the document node, so its parent is not empty.
  EXPECT_EQ(doc.GetDocumentElement().GetParentNode().GetNodeType(), com::NODE_DOCUMENT);
}

TEST(DomEditTest, FragmentsCopiesAndNodesOfOtherDocuments) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<a/>"), -1);
  CXMLDOMDocumentFragment fragment = doc.CreateDocumentFragment();
  fragment.AppendChild(doc.CreateElement("x"));
  fragment.AppendChild(doc.CreateTextNode("y"));
  doc.GetDocumentElement().AppendChild(fragment);
  // The fragment's children move in, in their order, and the fragment itself stays outside, left
  // empty.
  EXPECT_EQ(Xml(doc), "<a><x/>y</a>");
  EXPECT_EQ(fragment.HasChildNodes(), 0);

  // The flag is a VARIANT_BOOL: 0 copies the element without its children, -1 the whole subtree.
  CXMLDOMNode shallow = doc.GetDocumentElement().CloneNode(0);
  CXMLDOMNode deep = doc.GetDocumentElement().CloneNode(-1);
  EXPECT_EQ(shallow.GetXml().str(), "<a/>");
  EXPECT_EQ(deep.GetXml().str(), "<a><x/>y</a>");
  EXPECT_TRUE(!deep.GetParentNode());

  CXMLDOMDocument2 other = NewDocument();
  ASSERT_EQ(other.LoadXML("<o><moved k='v'>t</moved></o>"), -1);
  CXMLDOMNode moved = other.SelectSingleNode("/o/moved");
  // Appending a node of another document moves it with its attributes and text, so the source
  // keeps an empty o.
  CXMLDOMNode placed = doc.GetDocumentElement().AppendChild(moved);
  EXPECT_EQ(Xml(doc), "<a><x/>y<moved k=\"v\">t</moved></a>");
  EXPECT_EQ(Xml(other), "<o/>");
  // The owner changes with the move: the node now finds the document whose root is a, not the one
  // it was parsed in.
  EXPECT_EQ(placed.GetOwnerDocument().GetDocumentElement().GetNodeName().str(), "a");

  CXMLDOMDocument2 copy = NewDocument();
  // A document object can stand in for a file path, here as the target of Save and below as the
  // source of Load.
  doc.Save(com::_variant_t(static_cast<com::IDispatch*>(copy.GetP())));
  EXPECT_EQ(Xml(copy), Xml(doc));
  CXMLDOMDocument2 loaded = NewDocument();
  EXPECT_EQ(loaded.Load(com::_variant_t(static_cast<com::IDispatch*>(other.GetP()))), -1);
  EXPECT_EQ(Xml(loaded), "<o/>");
}

TEST(DomEditTest, AttributeMapsAndNamespaceDeclarations) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r xmlns='urn:d' xmlns:p='urn:p' a='1' p:b='2'/>"), -1);
  CXMLDOMElement r = doc.GetDocumentElement();
  CXMLDOMNamedNodeMap map = r.GetAttributes();
  // The two namespace declarations count as attributes and come before the ordinary ones: xmlns,
  // xmlns:p, a, p:b.
  ASSERT_EQ(map.GetLength(), 4);
  EXPECT_EQ(map.GetItem(0).GetNodeName().str(), "xmlns");
  EXPECT_EQ(map.GetItem(1).GetNodeName().str(), "xmlns:p");
  EXPECT_EQ(map.GetItem(1).GetText().str(), "urn:p");
  EXPECT_EQ(map.GetNamedItem("xmlns:p").GetXml().str(), "xmlns:p=\"urn:p\"");
  EXPECT_EQ(map.GetQualifiedItem("b", "urn:p").GetText().str(), "2");
  // The local name is not enough: b is in urn:p, so asking for it in no namespace finds nothing.
  EXPECT_TRUE(!map.GetQualifiedItem("b", ""));
  EXPECT_EQ(Raised([&] { map.RemoveNamedItem("xmlns:p"); }), com::E_FAIL);  // in use
  EXPECT_EQ(map.RemoveNamedItem("a").GetText().str(), "1");
  EXPECT_EQ(map.GetLength(), 3);
  CXMLDOMAttribute c = doc.CreateAttribute("c");
  c.SetValue("3");
  // The map is live: a node added to it is at once an attribute of r, as the next read shows.
  map.SetNamedItem(c);
  com::VARIANT c_value = r.GetAttribute("c");
  EXPECT_EQ(c_value.vt, com::VT_BSTR);
  com::VariantClear(&c_value);
  // An attribute that belongs to an element may not join another.
  CXMLDOMElement other = doc.CreateElement("o");
  EXPECT_EQ(Raised([&] { other.SetAttributeNode(c); }), com::E_FAIL);
  EXPECT_TRUE(!c.GetParentNode());  // attributes have no parent in the DOM
  // The cast asks whether the wrapper holds an interface; an empty node ends the walk.
  for (CXMLDOMNode n = map.NextNode(); static_cast<com::IXMLDOMNode*>(n); n = map.NextNode())
    EXPECT_EQ(n.GetNodeType(), com::NODE_ATTRIBUTE);
  // The loop has run the map's cursor to its end; Reset puts it back before the first item.
  map.Reset();
  EXPECT_EQ(map.NextNode().GetNodeName().str(), "xmlns");
  // One node answers as one object, whichever way it was reached.
  EXPECT_EQ(Identity(r.GetAttributeNode("c").GetP()), Identity(map.GetNamedItem("c").GetP()));
  // The root is reached as the document's first child here and as its document element for r.
  EXPECT_EQ(Identity(doc.GetFirstChild().GetP()), Identity(r.GetP()));
}

TEST(DomEditTest, CharacterDataCountsUtf16Units) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r>中文abc</r>"), -1);
  CXMLDOMNode first = doc.GetDocumentElement().GetFirstChild();
  ASSERT_EQ(first.GetNodeType(), com::NODE_TEXT);
  CXMLDOMText t(static_cast<com::IXMLDOMText*>(nullptr), 0);
  com::IXMLDOMText* raw = nullptr;
  ASSERT_EQ(first->QueryInterface(com::IID_IXMLDOMText, reinterpret_cast<void**>(&raw)), com::S_OK);
  // The wrapper takes over the reference that QueryInterface added, so the test does not release
  // raw itself.
  t.Attach(raw, 0);
  // Two Chinese characters and three letters make 5 UTF-16 units, though the same text has 7 bytes
  // in GBK.
  EXPECT_EQ(t.GetLength(), 5);
  EXPECT_EQ(t.SubstringData(1, 2).str(), "文a");
  // The edits build on each other: 中文-abc after the insertion, 文-abc after the deletion, 字-abc
  // after the replacement, then the exclamation mark at the end.
  t.InsertData(2, "-");
  t.DeleteData(0, 1);
  t.ReplaceData(0, 1, "字");
  t.AppendData("!");
  EXPECT_EQ(t.GetData().str(), "字-abc!");
  EXPECT_EQ(Raised([&] { t.SubstringData(99, 1); }), com::E_INVALIDARG);
  // Splitting at 2 leaves 字- in t and makes abc! its next sibling. The markup reads the same
  // either way, so the child count has to show the split.
  CXMLDOMText right = t.SplitText(2);
  EXPECT_EQ(right.GetData().str(), "abc!");
  EXPECT_EQ(Xml(doc), "<r>字-abc!</r>");
  EXPECT_EQ(doc.GetDocumentElement().GetChildNodes().GetLength(), 2);
  // Normalize joins neighbouring text nodes, which undoes the split.
  doc.GetDocumentElement().Normalize();
  EXPECT_EQ(doc.GetDocumentElement().GetChildNodes().GetLength(), 1);
}

TEST(DomEditTest, WhiteSpaceIsDroppedUnlessPreserved) {
  const char kText[] = "<r>\n  <a>  x  </a>\n  <b xml:space='preserve'> </b>\n</r>";
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML(kText), -1);
  // The children are a and b; the three white-space texts around them were dropped.
  EXPECT_EQ(doc.GetDocumentElement().GetChildNodes().GetLength(), 2);
  // Without preservation GetText also trims the text of a, which holds spaces on both sides.
  EXPECT_EQ(doc.SelectSingleNode("//a").GetText().str(), "x");
  // xml:space='preserve' on b keeps its single space as a text node although the document's
  // setting drops such texts.
  EXPECT_EQ(doc.SelectSingleNode("//b").HasChildNodes(), -1);
  // White space is dropped while parsing, so the new setting needs a fresh load to show.
  doc.SetPreserveWhiteSpace(-1);
  ASSERT_EQ(doc.LoadXML(kText), -1);
  // The three white-space texts now stand before, between and after a and b: 3 + 2 = 5.
  EXPECT_EQ(doc.GetDocumentElement().GetChildNodes().GetLength(), 5);
  EXPECT_EQ(doc.SelectSingleNode("//a").GetText().str(), "  x  ");
}

TEST(DomEditTest, TypedValues) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r><n>41</n><d>2024-01-05T09:30:00</d><bin/><word>abc</word></r>"), -1);
  CXMLDOMNode n = doc.SelectSingleNode("//n");
  // Before a data type is set, the typed value is the plain text as a string.
  com::VARIANT plain = n.GetNodeTypedValue();
  EXPECT_EQ(plain.vt, com::VT_BSTR);
  com::VariantClear(&plain);
  n.SetDataType("int");
  com::VARIANT type = n.GetDataType();
  EXPECT_EQ(std::u16string(qor_platform::BstrView(type.bstrVal)), u"int");
  com::VariantClear(&type);
  com::VARIANT typed = n.GetNodeTypedValue();
  EXPECT_EQ(typed.vt, com::VT_I4);
  EXPECT_EQ(typed.lVal, 41);
  // Writing a typed value replaces the node's text with the number's written form.
  n.SetNodeTypedValue(int32_t{42});
  EXPECT_EQ(n.GetText().str(), "42");

  CXMLDOMNode d = doc.SelectSingleNode("//d");
  d.SetDataType("dateTime");
  com::VARIANT date = d.GetNodeTypedValue();
  EXPECT_EQ(date.vt, com::VT_DATE);
  // A VT_DATE counts days from 30 December 1899: 45296 is 5 January 2024, and 09:30 is 9.5 / 24 =
  // 0.395833. The tolerance of 1e-5 days is just under one second.
  EXPECT_NEAR(date.date, 45296.395833, 1e-5);
  // Writing the date back must give the same text, so the conversion loses nothing at whole
  // seconds.
  d.SetNodeTypedValue(date);
  EXPECT_EQ(d.GetText().str(), "2024-01-05T09:30:00");

  CXMLDOMNode bin = doc.SelectSingleNode("//bin");
  bin.SetDataType("bin.base64");
  com::SAFEARRAY* bytes = com::SafeArrayCreateVector(com::VT_UI1, 0, 4);
  // The length is given because the data begins with a zero byte. The last hex escape ends before
  // Z, which is the fourth byte, 5A.
  std::memcpy(bytes->pvData, "\x00\x01\xFEZ", 4);
  com::VARIANT v;
  v.vt = com::VT_ARRAY | com::VT_UI1;
  v.parray = bytes;
  bin.SetNodeTypedValue(com::_variant_t(v));
  // The _variant_t made its own copy of the array, so v still owns the first one and frees it
  // here.
  com::VariantClear(&v);
  // The bytes 00 01 FE give AAH+, and the single byte 5A left over gives Wg with two padding
  // signs.
  EXPECT_EQ(bin.GetText().str(), "AAH+Wg==");
  com::VARIANT back = bin.GetNodeTypedValue();
  ASSERT_EQ(back.vt, com::VT_ARRAY | com::VT_UI1);
  EXPECT_EQ(back.parray->rgsabound[0].cElements, 4u);
  EXPECT_EQ(std::memcmp(back.parray->pvData, "\x00\x01\xFEZ", 4), 0);
  com::VariantClear(&back);

  CXMLDOMNode word = doc.SelectSingleNode("//word");
  // The existing text must fit the new type: abc is no integer, so the call fails.
  EXPECT_EQ(Raised([&] { word.SetDataType("int"); }), com::E_FAIL);
  EXPECT_EQ(Raised([&] { word.SetDataType("no.such.type"); }), com::E_FAIL);
  // Both refused calls leave the node without a data type, not with a half-set one.
  com::VARIANT still = word.GetDataType();
  EXPECT_EQ(still.vt, com::VT_NULL);
}

TEST(DomEditTest, SelectionsAndTheirProperties) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r xmlns:q='urn:q'><q:i>1</q:i><q:i>2</q:i><i>3</i></r>"), -1);
  EXPECT_EQ(Raised([&] { doc.SelectNodes("//q2:i"); }), com::E_FAIL);  // an undeclared prefix
  // A query knows prefixes from this property, not from the document. q2 is bound to the same URI
  // as the document's q, so it finds both q:i elements, while the plain i is in no namespace.
  doc.SetProperty("SelectionNamespaces", "xmlns:q2='urn:q'");
  CXMLDOMNodeList list = doc.SelectNodes("//q2:i");
  ASSERT_EQ(list.GetLength(), 2);
  com::VARIANT language = doc.GetProperty("SelectionLanguage");
  EXPECT_EQ(std::u16string(qor_platform::BstrView(language.bstrVal)), u"XPath");
  com::VariantClear(&language);
  doc.SetProperty("SelectionLanguage", "XPath");
  EXPECT_EQ(Raised([&] { doc.SetProperty("SelectionLanguage", "XSLPattern"); }), com::E_NOTIMPL);
  EXPECT_EQ(Raised([&] { doc.SetProperty("NoSuchProperty", 1); }), com::E_INVALIDARG);
  // The property wants namespace declarations; q='x' is an ordinary attribute and is refused.
  EXPECT_EQ(Raised([&] { doc.SetProperty("SelectionNamespaces", "q='x'"); }), com::E_FAIL);

  com::IXMLDOMSelection* raw = nullptr;
  ASSERT_EQ(list->QueryInterface(com::IID_IXMLDOMSelection, reinterpret_cast<void**>(&raw)), com::S_OK);
  CXMLDOMSelection selection(raw, 0);
  EXPECT_EQ(selection.GetExpr().str(), "//q2:i");
  // PeekNode shows the next node without moving on, so NextNode gives the same one again.
  EXPECT_EQ(selection.PeekNode().GetText().str(), "1");
  EXPECT_EQ(selection.NextNode().GetText().str(), "1");
  // The clone takes over the cursor as well: the first node has been read, so it goes on with the
  // second.
  CXMLDOMSelection copy = selection.Clone();
  EXPECT_EQ(copy.NextNode().GetText().str(), "2");
  selection.Reset();
  // Matches gives the node from which the expression selects the argument, here the document, or
  // an empty node when nothing matches.
  EXPECT_EQ(selection.Matches(doc.SelectSingleNode("//q2:i")).GetNodeType(), com::NODE_DOCUMENT);
  EXPECT_TRUE(!selection.Matches(doc.SelectSingleNode("/r/i")));
  // After the Reset the next node is the first match, which RemoveNext takes out of the document,
  // not just out of the list.
  CXMLDOMNode removed = selection.RemoveNext();
  EXPECT_EQ(removed.GetText().str(), "1");
  EXPECT_EQ(Xml(doc), "<r xmlns:q=\"urn:q\"><q:i>2</q:i><i>3</i></r>");
  // A new expression is evaluated against the changed tree; //i without a prefix finds the one
  // element in no namespace.
  selection.SetExpr("//i");
  EXPECT_EQ(selection.GetLength(), 1);
  selection.RemoveAll();
  EXPECT_EQ(Xml(doc), "<r xmlns:q=\"urn:q\"><q:i>2</q:i></r>");
  EXPECT_EQ(Raised([&] { selection.SetExpr("//["); }), com::E_FAIL);
  // An expression that fails to parse leaves the previous one in place.
  EXPECT_EQ(selection.GetExpr().str(), "//i");
  EXPECT_EQ(doc.GetImplementation().HasFeature("xml", "1.0"), -1);
  EXPECT_EQ(doc.GetImplementation().HasFeature("css", "1.0"), 0);
}

TEST(DomEditTest, NodesOfAnEarlierLoadStayUsable) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<first><kept>yes</kept></first>"), -1);
  CXMLDOMNode kept = doc.SelectSingleNode("//kept");
  ASSERT_EQ(doc.LoadXML("<second/>"), -1);
  // The wrapper still holds a node of the first tree, which keeps that tree readable after the
  // second load.
  EXPECT_EQ(kept.GetText().str(), "yes");
  EXPECT_EQ(kept.GetParentNode().GetNodeName().str(), "first");
  EXPECT_TRUE(!kept.GetParentNode().GetParentNode());  // no longer the document's
  doc.GetDocumentElement().AppendChild(kept);          // taken in as a copy
  EXPECT_EQ(Xml(doc), "<second><kept>yes</kept></second>");
}

TEST(DomEditTest, ListsTakenBeforeALoadKeepTheirNodes) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<first><i>1</i><i>2</i></first>"), -1);
  CXMLDOMNodeList selected = doc.SelectNodes("//i");
  CXMLDOMNodeList named = doc.GetElementsByTagName("i");
  CXMLDOMNodeList children = doc.GetChildNodes();
  EXPECT_EQ(children.GetItem(0).GetNodeName().str(), "first");
  // The load replaces the tree while three lists on it are still held; two must keep their old
  // nodes and one must follow the document.
  ASSERT_EQ(doc.LoadXML("<second/>"), -1);
  // The sanitizer build sees any read of the freed first tree.
  EXPECT_EQ(selected.GetItem(1).GetText().str(), "2");
  EXPECT_EQ(named.GetItem(0).GetText().str(), "1");
  // A document's child list is live: it lists the latest load.
  EXPECT_EQ(children.GetItem(0).GetNodeName().str(), "second");
  // The new document has one child, so the second index gives an empty node instead of raising.
  EXPECT_TRUE(!children.GetItem(1));
}

// Counts the calls of its default member, and the ready states it saw.
struct Handler final : com::IDispatch {
  explicit Handler(CXMLDOMDocument2* d) : doc(d) {}
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    *out = iid == com::IID_IDispatch || iid == com::IID_IUnknown ? this : nullptr;
    if (!*out) return com::E_NOINTERFACE;
    AddRef();
    return com::S_OK;
  }
  com::ULONG AddRef() override { return ++refs; }
  // Handlers live on the test's stack, so a count of 0 deletes nothing here.
  com::ULONG Release() override { return --refs; }
  com::HRESULT GetTypeInfoCount(com::UINT*) override { return com::E_NOTIMPL; }
  com::HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, com::UINT, com::LCID, com::DISPID*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT Invoke(com::DISPID id, com::REFIID, com::LCID, com::WORD, com::DISPPARAMS*, com::VARIANT*,
                      com::EXCEPINFO*, com::UINT*) override {
    // One digit is added for each call, so the string records both the states and their order.
    if (id == com::DISPID_VALUE) states += std::to_string(doc->GetReadyState());
    return com::S_OK;
  }
  // Not owned: the document wrapper must outlive each call of the handler, which reads the state
  // through it.
  CXMLDOMDocument2* doc;
  // Starts at 0 because the test itself holds no counted reference; what remains is what the
  // document holds.
  com::ULONG refs = 0;
  std::string states;
};

TEST(DomEditTest, LoadsReportTheirReadyStates) {
  CXMLDOMDocument2 doc = NewDocument();
  Handler changes(std::addressof(doc)), data(std::addressof(doc));  // & is the out-parameter
  doc.SetOnreadystatechange(com::_variant_t(static_cast<com::IDispatch*>(&changes)));
  doc.SetOndataavailable(com::_variant_t(static_cast<com::IDispatch*>(&data)));
  ASSERT_EQ(doc.LoadXML("<a/>"), -1);
  // One load passes through 1 loading, 2 loaded, 3 interactive and 4 completed, with one call for
  // each.
  EXPECT_EQ(changes.states, "1234");
  EXPECT_EQ(data.states, "2");
  EXPECT_EQ(doc.GetReadyState(), 4);
  EXPECT_EQ(doc.LoadXML("<a>"), 0);
  EXPECT_EQ(data.states, "2");  // no data from a text that is not well formed
  // An empty variant detaches the handler. The counts below show that the document gave its
  // references back before the handlers go out of scope.
  doc.SetOnreadystatechange(com::_variant_t());
  doc.SetOndataavailable(com::_variant_t());
  EXPECT_EQ(changes.refs, 0u);
  EXPECT_EQ(data.refs, 0u);
  // libxslt calls no one back per node.
  EXPECT_EQ(
      Raised([&] { doc.SetOntransformnode(com::_variant_t(static_cast<com::IDispatch*>(&changes))); }),
      com::E_NOTIMPL);
}

TEST(DomEditTest, DeclarationsOfTheDtd) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<!DOCTYPE r [<!NOTATION gif SYSTEM 'image/gif'><!ENTITY e 'text'>"
                        "<!ENTITY pic SYSTEM 'p.gif' NDATA gif><!ELEMENT r ANY>]><r>&e;</r>"),
            -1);
  CXMLDOMDocumentType type = doc.GetDoctype();
  EXPECT_EQ(type.GetName().str(), "r");
  CXMLDOMNamedNodeMap entities = type.GetEntities();
  // e and pic are entities; gif is a notation and appears in the other map.
  ASSERT_EQ(entities.GetLength(), 2);
  EXPECT_EQ(entities.GetItem(0).GetNodeType(), com::NODE_ENTITY);
  CXMLDOMNode pic = entities.GetNamedItem("pic");
  com::IXMLDOMEntity* raw = nullptr;
  ASSERT_EQ(pic->QueryInterface(com::IID_IXMLDOMEntity, reinterpret_cast<void**>(&raw)), com::S_OK);
  CXMLDOMEntity entity(raw, 0);
  EXPECT_EQ(entity.GetNotationName().str(), "gif");
  // The system identifier comes back as written in the declaration, not resolved to a full path.
  com::VARIANT system = entity.GetSystemId();
  EXPECT_EQ(std::u16string(qor_platform::BstrView(system.bstrVal)), u"p.gif");
  com::VariantClear(&system);
  CXMLDOMNamedNodeMap notations = type.GetNotations();
  ASSERT_EQ(notations.GetLength(), 1);
  EXPECT_EQ(notations.GetItem(0).GetXml().str(), "<!NOTATION gif SYSTEM \"image/gif\">");
  // The maps of a document type cannot be changed through the DOM.
  EXPECT_EQ(Raised([&] { entities.RemoveNamedItem("e"); }), com::E_FAIL);
  CXMLDOMNode reference = doc.GetDocumentElement().GetFirstChild();
  // The reference to e stays a node of its own in the tree instead of turning into its text, and
  // GetDefinition leads from it to the declaration.
  EXPECT_EQ(reference.GetNodeType(), com::NODE_ENTITY_REFERENCE);
  EXPECT_EQ(reference.GetDefinition().GetNodeName().str(), "e");
  EXPECT_EQ(reference.HasChildNodes(), 0);  // never expanded
}

}  // namespace
