// The TinyXML configuration document and its nodes: node paths, one node per
// element, removal, the number formats of attributes, text content,
// printing, files, and the folder mapping between system and user folders.
#include "base/config/xml_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/cfg_help.h"
#include "platform/testing/scratch_test.h"
#include "platform/win/user_name.h"

namespace {

using XmlConfigTest = qor_test::ScratchTest;

// A document parsed from text, without a file.
void Parse(CXmlConfig& doc, const char* text) { ASSERT_TRUE(doc.LoadFromFile(text)); }

// Uses EXPECT and not ASSERT because a function that returns a value cannot hold a fatal
// assertion. After a failure the caller goes on with whatever text was produced.
std::string Printed(CXmlConfig& doc) {
  std::string out;
  EXPECT_TRUE(doc.GetStrXML(out));
  return out;
}

// The size goes in as the capacity of the buffer. A failure gives an empty string, which the
// caller has to check before building paths from it.
std::string UserName() {
  char name[260];
  win::DWORD size = sizeof name;
  return win::GetUserName(name, &size) ? name : "";
}

// The first name in a path is that of the root element itself, so "cfg\c" means the child c of
// cfg. Each step takes the first child of that name and does not go back: "cfg\a\b" fails because
// b lies in the second a.
TEST(XmlConfig, NodeFromPathNamesElementsFromTheRoot) {
  CXmlConfig doc;
  Parse(doc, "<cfg><a/><a><b/></a><c/></cfg>");
  CCfgNode* root = doc.RootNode();
  ASSERT_NE(root, nullptr);
  // clang-format off
  struct Case { const char* path; CCfgNode* expected; } cases[] = {
      {"",           nullptr},
      {"cfg",        root},
      {"cfg\\",      root},   // a trailing separator is ignored
      {"Cfg",        nullptr},  // names are case-sensitive
      {"cfg\\\\x",   nullptr},  // two separators: an empty name
      {"\\cfg",      nullptr},
      {"cfg\\a\\b",  nullptr},  // only the first a is searched
      {"cfg\\x",     nullptr},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(doc.NodeFromPath(c.path), c.expected) << c.path;
  EXPECT_EQ(doc.NodeFromPath(nullptr), nullptr);

  CCfgNode* c = doc.NodeFromPath("cfg\\c");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->GetNodeName(), "c");
  EXPECT_EQ(doc.NodeFromPath("cfg/c"), c);   // "/" separates too
  // Repeated lookups return the same pointer, so callers may compare nodes by address.
  EXPECT_EQ(doc.NodeFromPath("cfg\\c"), c);  // one node per element

  // Navigation reaches the second a and its b.
  CCfgNode* second = doc.NextSiblingNode(doc.FirstChild(root, "a"), "a");
  ASSERT_NE(second, nullptr);
  CCfgNode* b = doc.FirstChild(second, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->GetNodeName(), "b");
  EXPECT_EQ(doc.Parent(b), second);
  // The root has no parent node: the document above it is not handed out as a CCfgNode.
  EXPECT_EQ(doc.Parent(root), nullptr);
  EXPECT_EQ(doc.Parent(nullptr), nullptr);
  EXPECT_EQ(doc.NextSiblingNode(second, "a"), nullptr);
  EXPECT_EQ(b->GetConfig(), &doc);
}

TEST(XmlConfig, RemoveFreesTheSubtreeAndKeepsOtherNodes) {
  CXmlConfig doc;
  Parse(doc, "<cfg><a><b><d/></b></a><c/></cfg>");
  CCfgNode* a = doc.NodeFromPath("cfg\\a");
  // This lookup makes a node object deep inside the subtree about to be removed, so the removal
  // has to deal with nodes at every depth and not only with a itself.
  ASSERT_NE(doc.NodeFromPath("cfg\\a\\b\\d"), nullptr);  // a wrapper below a, freed with it
  CCfgNode* c = doc.NodeFromPath("cfg\\c");
  doc.Remove(a);
  EXPECT_EQ(doc.NodeFromPath("cfg\\a"), nullptr);
  // Node pointers outside the removed subtree stay valid. The pointer a must not be used after
  // Remove.
  EXPECT_EQ(doc.NodeFromPath("cfg\\c"), c);
  EXPECT_EQ(doc.FirstChild(doc.RootNode(), nullptr), c);
  EXPECT_EQ(Printed(doc), "<cfg>\n    <c />\n</cfg>\n");
  doc.Remove(nullptr);
  CXmlConfig other;
  other.LoadFromFile("<o><p/></o>");
  // A node of another document is refused: it stays in its own tree, and navigation from it
  // through this document gives null.
  doc.Remove(other.NodeFromPath("o\\p"));  // another document's node
  EXPECT_EQ(doc.FirstChild(other.RootNode(), nullptr), nullptr);
  EXPECT_NE(other.NodeFromPath("o\\p"), nullptr);
  // The root may be removed too, which leaves an empty document that prints as an empty string.
  doc.Remove(doc.RootNode());
  EXPECT_EQ(doc.RootNode(), nullptr);
  EXPECT_EQ(Printed(doc), "");
}

TEST(XmlConfig, InsertionsPlaceNewElements) {
  CXmlConfig doc;
  // With a null parent the element goes to the top level of the document, which is how an empty
  // document gets its root.
  CCfgNode* root = doc.InsertEndChild(nullptr, "root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(doc.RootNode(), root);
  EXPECT_EQ(Printed(doc), "<root />\n");

  CCfgNode* b = doc.InsertEndChild(root, "b");
  CCfgNode* a = doc.InsertBeforeChild(b, "a");
  // A null name is replaced by the default "CfgNode", so the insertion still succeeds.
  CCfgNode* c = doc.InsertAfterChild(b, nullptr);
  ASSERT_TRUE(a && c);
  EXPECT_STREQ(c->GetNodeName(), "CfgNode");
  EXPECT_EQ(doc.FirstChild(root, nullptr), a);
  EXPECT_EQ(doc.NextSiblingNode(a, nullptr), b);
  EXPECT_EQ(doc.NextSiblingNode(b, nullptr), c);
  EXPECT_EQ(doc.InsertBeforeChild(nullptr, "x"), nullptr);
  // Beside the root: a top-level element of the document.
  ASSERT_NE(doc.InsertBeforeChild(root, "first"), nullptr);
  EXPECT_EQ(Printed(doc), "<first />\n<root>\n    <a />\n    <b />\n    <CfgNode />\n</root>\n");

  // Version and encoding are both required; with either one null the call returns false.
  EXPECT_FALSE(doc.InitDocument("1.0", nullptr));
  EXPECT_FALSE(doc.InitDocument(nullptr, "GBK"));
  EXPECT_TRUE(doc.InitDocument("1.0", "GBK"));
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"GBK\" ?>\n";
  std::string text = Printed(doc);
  ASSERT_GT(text.size(), declaration.size());
  // The declaration is appended behind the elements already there. To have it head the text,
  // InitDocument must be called before the first insertion.
  EXPECT_EQ(text.substr(text.size() - declaration.size()), declaration);
}

TEST(XmlConfig, AttributesAreWrittenAndReadAsTheFormatsSay) {
  CXmlConfig doc;
  CCfgNode* n = doc.InsertEndChild(nullptr, "n");
  n->SetInt("int", -5);
  n->SetFloat("float", 0.25f);
  n->SetDouble("double", 1.5);
  // Doubles are written with six decimals and no exponent, so 1e300 takes 301 digits, a point and
  // 6 decimals: 308 characters. A short fixed buffer would cut it off.
  n->SetDouble("huge", 1e300);
  n->SetBool("yes", true);
  n->SetBool("no", false);
  n->SetString("null", nullptr);
  // A null name adds no attribute, while a null value above adds an empty one. The count of 7
  // below depends on both.
  n->SetString(nullptr, "x");
  n->SetInt(nullptr, 1);
  EXPECT_STREQ(n->GetString("int"), "-5");
  EXPECT_STREQ(n->GetString("float"), "0.250000");
  EXPECT_STREQ(n->GetString("double"), "1.500000");
  EXPECT_EQ(std::string(n->GetString("huge")).size(), 308u);  // stored whole
  EXPECT_STREQ(n->GetString("yes"), "1");
  EXPECT_STREQ(n->GetString("no"), "0");
  EXPECT_STREQ(n->GetString("null"), "");
  EXPECT_EQ(n->GetString("missing"), nullptr);
  EXPECT_EQ(n->GetString(nullptr), nullptr);
  std::vector<std::string> names{"kept"};
  EXPECT_EQ(n->GetAllAttribute(names), 7);
  EXPECT_EQ(names,
            (std::vector<std::string>{"kept", "int", "float", "double", "huge", "yes", "no", "null"}));

  n->SetString("word", "yes");
  n->SetString("px", "12px");
  n->SetString("abc", "abc");
  n->SetString("true", "true");
  int i = 0;
  bool flag = true;
  double d = 0;
  float f = 0;
  // The result says that the attribute has a value, not that it is true. "yes" and "true" are read
  // as numbers and give 0, hence false, and the default true is not used.
  EXPECT_TRUE(n->GetBool("word", flag, true));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(n->GetBool("true", flag, true));
  EXPECT_FALSE(flag);
  // Any nonzero number counts as true, here -5.
  EXPECT_TRUE(n->GetBool("int", flag, false));
  EXPECT_TRUE(flag);
  // Leading digits are enough: "12px" reads as 12. Text without them, such as "abc", reads as 0
  // and still returns true.
  EXPECT_TRUE(n->GetInt("px", i, 7));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(n->GetInt("abc", i, 7));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(n->GetInt("missing", i, 7));
  EXPECT_EQ(i, 7);
  // An empty attribute is treated like a missing one: the call returns false and the output takes
  // the default.
  EXPECT_FALSE(n->GetInt("null", i, 8));  // empty
  EXPECT_EQ(i, 8);
  EXPECT_TRUE(n->GetDouble("float", d, 9));
  EXPECT_EQ(d, 0.25);
  EXPECT_TRUE(n->GetFloat("double", f, 9));
  EXPECT_EQ(f, 1.5f);
  EXPECT_FALSE(n->GetFloat(nullptr, f, 2.5f));
  EXPECT_EQ(f, 2.5f);

  n->RemoveAttribute("int");
  n->RemoveAttribute(nullptr);
  EXPECT_EQ(n->GetString("int"), nullptr);
  n->SetNodeName("renamed");
  EXPECT_STREQ(n->GetNodeName(), "renamed");
  // Renaming keeps the node object, so the pointer obtained before is the one found under the new
  // name.
  EXPECT_EQ(doc.NodeFromPath("renamed"), n);
}

TEST(XmlConfig, TextContentOfAnElement) {
  CXmlConfig doc;
  Parse(doc, "<r><e><b c=\"1\"/>t</e><t>old<x/></t><empty/></r>");
  CCfgNode* e = doc.NodeFromPath("r\\e");
  CCfgNode* t = doc.NodeFromPath("r\\t");
  CCfgNode* empty = doc.NodeFromPath("r\\empty");
  // GetValue looks at the first child only, so the text "t" behind the element b is not seen.
  EXPECT_EQ(e->GetValue(), nullptr);  // the first child is an element
  std::string content = "kept:";
  e->GetContentText(content);
  // The content is appended to the caller's string, with each child printed on a line of its own.
  EXPECT_EQ(content, "kept:<b c=\"1\" />\nt\n");

  // SetValue replaces text only where it is the first child. Here that is an element, so "v"
  // becomes a further child and GetValue still returns null.
  e->SetValue("v");  // appended after the element
  EXPECT_EQ(e->GetValue(), nullptr);
  t->SetValue("new");  // the leading text replaced
  EXPECT_STREQ(t->GetValue(), "new");
  // A null value is stored as empty text, so GetValue afterwards gives "" and no longer null.
  empty->SetValue(nullptr);
  EXPECT_STREQ(empty->GetValue(), "");
  std::string after;
  e->GetContentText(after);
  EXPECT_EQ(after, "<b c=\"1\" />\nt\nv\n");
  std::string none;
  doc.NodeFromPath("r\\t\\x")->GetContentText(none);
  EXPECT_EQ(none, "");
}

TEST_F(XmlConfigTest, FilesAreLoadedAndSavedThroughTheFileLayer) {
  CXmlConfig doc;
  EXPECT_FALSE(doc.Save());  // no file path
  const std::string missing = dir_ + "\\no\\such.xml";
  EXPECT_FALSE(doc.LoadFile(missing.c_str()));
  // The path is kept even when loading fails.
  EXPECT_EQ(doc.GetFilePath(), missing);

  Write("cfg/a.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<a k=\"\xc4\xe3\">x\r\ny</a>\r\n");
  const std::string path = dir_ + "\\cfg\\a.xml";
  ASSERT_TRUE(doc.LoadFile(path.c_str()));
  CCfgNode* a = doc.NodeFromPath("a");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->GetString("k"), "\xc4\xe3");  // GBK bytes as they are
  EXPECT_STREQ(a->GetValue(), "x y");           // white space as TinyXML condenses it
  // The folder comes back without a trailing separator, so callers add their own before a file
  // name.
  EXPECT_EQ(doc.GetCurrentPath(), dir_ + "\\cfg");

  a->SetInt("n", 3);
  ASSERT_TRUE(doc.Save());
  // The file is printed anew from the document and not patched: line ends become "\n", the
  // declaration gets its space before "?>", and the condensed "x y" replaces the original line
  // break.
  EXPECT_EQ(Read("cfg/a.xml"),
            "<?xml version=\"1.0\" encoding=\"GBK\" ?>\n<a k=\"\xc4\xe3\" n=\"3\">x y</a>\n");
  // SaveFile makes the folders and leaves the file path.
  ASSERT_TRUE(doc.SaveFile((dir_ + "/deep/er/b.xml").c_str()));
  EXPECT_TRUE(Exists("deep/er/b.xml"));
  // Writing a copy elsewhere does not redirect later calls: Save and Reload go on using the loaded
  // path.
  EXPECT_EQ(doc.GetFilePath(), path);

  // Reload drops the nodes and reads the file again.
  Write("cfg/a.xml", "<a><z/></a>");
  // Nodes obtained before this call, such as a, must not be used afterwards, so the check below
  // looks its node up again.
  doc.Reload();
  EXPECT_NE(doc.NodeFromPath("a\\z"), nullptr);
  // A file that does not parse loads as false.
  Write("cfg/bad.xml", "<a><b></a>");
  EXPECT_FALSE(doc.LoadFile((dir_ + "/cfg/bad.xml").c_str()));
}

TEST(XmlConfig, GetPathMapsBetweenSystemAndUserFolders) {
  const std::string user = UserName();
  // The name becomes a folder in the expected paths. If it were empty, the user cases would
  // compare against paths with an empty part.
  ASSERT_FALSE(user.empty());
  // clang-format off
  struct Case { std::string file; bool to_user; std::string expected; } cases[] = {
      {"\\r\\cfg\\system\\skin\\a.xml",              true,  "\\r\\cfg\\user\\" + user + "\\skin"},
      {"/r/cfg/system/skin/a.xml",                   true,  "\\r\\cfg\\user\\" + user + "\\skin"},
      {"\\r\\cfg\\system\\skin\\a.xml",              false, "\\r\\cfg\\system\\skin"},
      {"\\r\\cfg\\user\\" + user + "\\skin\\a.xml",  false, "\\r\\cfg\\system\\skin"},
      {"\\r\\cfg\\user\\" + user + "\\skin\\a.xml",  true,  "\\r\\cfg\\user\\" + user + "\\skin"},
      {"\\r\\cfg\\user\\other\\skin\\a.xml",         false, ""},
      {"\\r\\cfg\\other\\a.xml",                     true,  ""},
      {"\\r\\etc\\a.xml",                            true,  ""},
      {"\\r\\etc\\a.xml",                            false, ""},
      {"\\r\\CFG\\system\\a.xml",                    true,  ""},  // "\cfg\" is case-sensitive
  };
  // clang-format on
  for (const Case& c : cases) {
    // Only the path is set and no file is read: the mapping works on the text alone. Going to the
    // user side puts the user name behind "user", and going back takes it out. A path in the
    // folder of a different user maps to "".
    CXmlConfig doc;
    doc.SetLoadFilePath(c.file);
    EXPECT_EQ(doc.GetPath(c.to_user), c.expected) << c.file << " " << c.to_user;
  }
  CXmlConfig none;
  EXPECT_EQ(none.GetCurrentPath(), "");
  EXPECT_EQ(none.GetPath(true), "");
}

// A handle without a configuration must answer each call itself with null, false or an empty
// string. Callers may therefore use a CCfgHelp after a failed GetConfig without testing it first.
TEST(CfgHelp, AnEmptyHandleIsHarmless) {
  CCfgHelp help;
  EXPECT_FALSE(help.IsExist());
  EXPECT_EQ(help.GetConfig(), nullptr);
  EXPECT_EQ(help.RootNode(), nullptr);
  EXPECT_EQ(help.NodeFromPath("a"), nullptr);
  EXPECT_EQ(help.InsertEndChild(nullptr, "a"), nullptr);
  EXPECT_EQ(help.GetCurrentPath(), "");
  EXPECT_EQ(help.GetPath(true), "");
  EXPECT_FALSE(help.Save());
  // These two return nothing to check; the test passes if they come back without touching a
  // configuration that is not there.
  help.Reload();
  help.Remove(nullptr);
}

}  // namespace
