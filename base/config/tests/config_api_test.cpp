// The plain exports: handles, the text and byte conventions, list walks, and
// a profile handle used as a document handle.
#include "base/config/config_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/config/cfg_help.h"
#include "base/config/tests/config_tree.h"

namespace {

// The profile is the one declared with modifymode="user", which is why ProfilesAndTheirBytes finds
// its writes under cfg/user, while DocumentsAndNodes reads the saved doc.xml back from cfg/system.
const char kConfig[] = R"(<qor>
  <CONFIG name="doc" path="doc.xml" filetype="xml"/>
  <CONFIG name="profile" path="profile.xml" filetype="xml" modifymode="user"/>
  <MODULE name="system"><CONFIG name="config" path="system\config.xml" filetype="xml"/></MODULE>
</qor>)";

class ConfigApiTest : public ConfigTree {
 protected:
  ConfigApiTest() {
    WriteConfigXml(kConfig);
    Write("cfg/system/doc.xml", "<doc a=\"1\" b=\"two\" c=\"3.5\"><n>text</n><empty/></doc>");
    // Section "s" mixes child sections with entries, so the list tests can show that each walk
    // returns only its own kind. The entry text AQID is base64 for the bytes 1, 2, 3.
    Write("cfg/system/profile.xml",
          "<p><section name=\"s\"><section name=\"x\"/><section name=\"y\"/>"
          "<entry name=\"i\" type=\"INT\">4</entry><entry name=\"t\" type=\"STRING\">hello</entry>"
          "<entry name=\"b\" type=\"BINARY\">AQID</entry></section></p>");
    Write("cfg/system/system/config.xml", "<config/>");
  }
};

// One convention case: what a call gives for a buffer of `size` bytes (-1: a null buffer).
struct Answer {
  bool result;
  // The size as the call left it, not the size passed in.
  int size;
  std::string text;  // what the buffer holds afterwards
};

// Runs one call on a buffer prefilled with '#', so a buffer the call left alone comes back as 63
// '#' characters and a partial write would show. A negative size passes a null buffer, and the
// call then sees that negative number as its size.
template <typename Call>
Answer Ask(Call call, int size) {
  char buffer[64];
  memset(buffer, '#', sizeof buffer);
  // Terminates the untouched buffer, so the fill reads back as a string.
  buffer[sizeof buffer - 1] = 0;
  int n = size;
  bool r = call(size < 0 ? nullptr : buffer, &n);
  return {r, n, size < 0 ? "" : std::string(buffer, strnlen(buffer, sizeof buffer))};
}

TEST_F(ConfigApiTest, TextConventions) {
  void* doc = GetConfig("doc");
  ASSERT_NE(doc, nullptr);
  void* n = Config_NodeFromPath(doc, "doc\\n");
  void* empty = Config_NodeFromPath(doc, "doc\\empty");
  void* profile = Simple_GetConfig("profile", 0);
  ASSERT_TRUE(n && empty && profile);
  const std::string folder = full_ + "cfg\\system";
  // Text sizes count the terminating zero, hence the + 1.
  const int need = static_cast<int>(folder.size() + 1);
  auto current = [&](char* b, int* s) { return Config_GetCurrentPath(doc, b, s); };
  auto content = [&](void* node) {
    // The inner lambda copies the node because it outlives this call; a reference to the parameter
    // would dangle once the case table is built.
    return [=](char* b, int* s) { return CfgNode_GetContentText(node, b, s); };
  };
  auto string = [&](const char* entry, const char* def) {
    return [=](char* b, int* s) { return Simple_SGetProfileString(profile, "s", entry, b, s, def); };
  };
  // What Ask returns for an untouched buffer. Cases expecting it require that a refused call
  // writes nothing, even when one byte short, where the size still reports the full need. "text\n"
  // needs 6: four letters, the newline and the zero. A missing entry with an empty or null default
  // fails with size 0 instead of giving an empty string.
  std::string fill(63, '#');
  // clang-format off
  struct Case { const char* what; std::function<bool(char*, int*)> call; int size; Answer expected; } cases[] = {
      {"T1 null buffer",        current,                    -1,       {true,  need, ""}},
      {"T1 exact buffer",       current,                    need,     {true,  need, folder}},
      {"T1 one byte short",     current,                    need - 1, {false, need, fill}},
      {"T2 text",               content(n),                 64,       {true,  6,    "text\n"}},
      {"T2 empty text",         content(empty),             1,        {true,  1,    ""}},
      {"T1 missing, default",   string("none", "dflt"),     64,       {true,  5,    "dflt"}},
      {"T1 missing, empty",     string("none", ""),         64,       {false, 0,    fill}},
      {"T1 missing, null",      string("none", nullptr),    64,       {false, 0,    fill}},
      {"T1 entry",              string("t", "dflt"),        6,        {true,  6,    "hello"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Answer got = Ask(c.call, c.size);
    EXPECT_EQ(got.result, c.expected.result) << c.what;
    EXPECT_EQ(got.size, c.expected.size) << c.what;
    EXPECT_EQ(got.text, c.expected.text) << c.what;
  }
  // Null handles answer without effect.
  int size = 9;
  EXPECT_FALSE(Config_GetCurrentPath(nullptr, nullptr, &size));
  EXPECT_FALSE(CfgNode_GetContentText(nullptr, nullptr, &size));
  EXPECT_FALSE(Simple_SGetProfileString(nullptr, "s", "t", nullptr, &size, "d"));
  EXPECT_EQ(size, 9);
  ReleaseConfig(doc);
  Simple_ReleaseConfig(profile);
  // Releasing a null handle has to be harmless for both kinds.
  ReleaseConfig(nullptr);
  Simple_ReleaseConfig(nullptr);
}

TEST_F(ConfigApiTest, DocumentsAndNodes) {
  EXPECT_EQ(GetConfig("undeclared"), nullptr);
  void* doc = GetConfig("doc");
  void* root = Config_RootNode(doc);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(CfgNode_GetNodeName(root), "doc");
  // The root has no parent node, although it belongs to a document.
  EXPECT_EQ(Config_Parent(doc, root), nullptr);
  void* n = Config_FirstChild(doc, root, nullptr);
  // The name filter applies to siblings after n, so this lands on the same node the path lookup
  // finds.
  EXPECT_EQ(Config_NextSiblingNode(doc, n, "empty"), Config_NodeFromPath(doc, "doc\\empty"));
  // The value is the bare text, whereas the content text of the same node in TextConventions ends
  // with a newline.
  EXPECT_STREQ(CfgNode_GetValue(n), "text");
  // A document handle is a CCfgHelp pointer, and a node leads back to the CConfig which that
  // handle holds.
  EXPECT_EQ(CfgNode_GetConfig(n), static_cast<CCfgHelp*>(doc)->GetConfig());

  int i = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  // The attribute exists, so the default 9 is ignored and the call reports true.
  EXPECT_TRUE(CfgNode_GetInt(root, "a", &i, 9));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(CfgNode_GetInt(nullptr, "a", &i, 9));  // a null node stores the default
  EXPECT_EQ(i, 9);
  EXPECT_TRUE(CfgNode_GetFloat(root, "c", &f, 0));
  EXPECT_EQ(f, 3.5f);
  EXPECT_FALSE(CfgNode_GetDouble(nullptr, "c", &d, 2.5));
  EXPECT_EQ(d, 2.5);
  EXPECT_TRUE(CfgNode_GetBool(root, "a", &b, false));
  EXPECT_TRUE(b);

  // The setters run in the order in which the saved element is expected to list its attributes.
  // "s" is set and then removed, so it must be absent from the file.
  void* added = Config_InsertEndChild(doc, root, "added");
  CfgNode_SetInt(added, "i", 3);
  CfgNode_SetFloat(added, "f", 0.5f);
  CfgNode_SetDouble(added, "d", 2);
  CfgNode_SetBool(added, "b", true);
  CfgNode_SetString(added, "s", "x");
  CfgNode_SetValue(added, "v");
  CfgNode_RemoveAttribute(added, "s");
  CfgNode_SetNodeName(added, "renamed");
  EXPECT_NE(Config_InsertBeforeChild(doc, added, "before"), nullptr);
  EXPECT_NE(Config_InsertAfterChild(doc, added, "after"), nullptr);
  // Numbers are stored as text with six decimals, so 0.5 becomes 0.500000.
  EXPECT_STREQ(CfgNode_GetString(added, "f"), "0.500000");
  EXPECT_EQ(CfgNode_GetString(added, "s"), nullptr);
  // Renaming keeps the node: the new path leads to the same pointer.
  EXPECT_EQ(Config_NodeFromPath(doc, "doc\\renamed"), added);
  Config_Remove(doc, Config_NodeFromPath(doc, "doc\\before"));
  EXPECT_EQ(Config_NodeFromPath(doc, "doc\\before"), nullptr);
  ASSERT_TRUE(Config_Save(doc));
  EXPECT_NE(Read("cfg/system/doc.xml")
                .find("<renamed i=\"3\" f=\"0.500000\" d=\"2.000000\" b=\"1\">v</renamed>"),
            std::string::npos);
  // The file is replaced behind the open document, so the renamed node can vanish only if the
  // reload drops the tree in memory and reads the disk again.
  Write("cfg/system/doc.xml", "<doc/>");
  Config_Reload(doc);
  EXPECT_EQ(Config_NodeFromPath(doc, "doc\\renamed"), nullptr);
  ReleaseConfig(doc);
}

TEST_F(ConfigApiTest, ListsWalkBothWays) {
  void* doc = GetConfig("doc");
  void* list = CfgNode_EnumAttributeHandle(Config_RootNode(doc));
  ASSERT_NE(list, nullptr);
  void* first = CfgNode_AttributeBegin(list);
  void* second = CfgNode_AttributeNext(list, first);
  void* last = CfgNode_AttributeNext(list, second);
  ASSERT_TRUE(first && second && last);
  EXPECT_EQ(CfgNode_AttributeNext(list, last), nullptr);
  EXPECT_EQ(CfgNode_AttributePrev(list, first), nullptr);
  // End stands past the last attribute: stepping back from it gives the last one.
  EXPECT_EQ(CfgNode_AttributePrev(list, CfgNode_AttributeEnd(list)), last);
  EXPECT_EQ(CfgNode_AttributePrev(list, last), second);
  EXPECT_EQ(CfgNode_AttributeNext(nullptr, first), nullptr);
  char name[8];
  // The size is both input and output, so it is set again before each call that reuses it.
  int size = sizeof name;
  ASSERT_TRUE(CfgNode_AttributeName(second, name, &size));
  EXPECT_STREQ(name, "b");
  size = 5;
  // Unlike the null handles in TextConventions, which leave the size alone, a null item sets it to
  // 0.
  EXPECT_FALSE(CfgNode_AttributeName(nullptr, name, &size));  // T3
  EXPECT_EQ(size, 0);
  CfgNode_AttributeRelease(list);
  // With nothing to list the result is null, not an empty list, so callers must test it before
  // walking.
  EXPECT_EQ(CfgNode_EnumAttributeHandle(Config_NodeFromPath(doc, "doc\\n")), nullptr);  // no attributes
  ReleaseConfig(doc);

  void* profile = Simple_GetConfig("profile", 1);
  void* sections = Simple_EnumSectionHandle(profile, "s");
  ASSERT_NE(sections, nullptr);
  void* x = Simple_EnumSectionBegin(sections);
  size = sizeof name;
  ASSERT_TRUE(Simple_EnumSectionName(x, name, &size));
  EXPECT_STREQ(name, "x");
  // "s" has two child sections, so the one before End and the one after x are both y.
  EXPECT_EQ(Simple_EnumSectionPrev(sections, Simple_EnumSectionEnd(sections)),
            Simple_EnumSectionNext(sections, x));
  Simple_EnumSectionRelease(sections);
  // Section x exists but has no child sections, which also gives null.
  EXPECT_EQ(Simple_EnumSectionHandle(profile, "s\\x"), nullptr);

  void* entries = Simple_EnumEntryHandle(profile, "s");
  ASSERT_NE(entries, nullptr);
  void* entry = Simple_EnumEntryBegin(entries);
  int type = 9;
  std::string seen;
  // Next returns null after the last entry, which ends the loop.
  for (; entry; entry = Simple_EnumEntryNext(entries, entry)) {
    size = sizeof name;
    ASSERT_TRUE(Simple_EnumEntryName(entry, name, &size));
    ASSERT_TRUE(Simple_EnumEntryType(entry, &type));
    seen += std::string(name) + ":" + std::to_string(type) + " ";
  }
  // Entries come in file order, with INT as 0, STRING as 1 and BINARY as 2.
  EXPECT_EQ(seen, "i:0 t:1 b:2 ");
  EXPECT_NE(Simple_EnumEntryPrev(entries, Simple_EnumEntryEnd(entries)), nullptr);
  EXPECT_FALSE(Simple_EnumEntryType(nullptr, &type));
  // A null entry overwrites the type with -1, so an earlier value can't be mistaken for an answer.
  EXPECT_EQ(type, -1);
  Simple_EnumEntryRelease(entries);
  Simple_ReleaseConfig(profile);
}

TEST_F(ConfigApiTest, ProfilesAndTheirBytes) {
  void* profile = Simple_GetConfig("profile", 0);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(Simple_GetConfig("undeclared", 0), nullptr);
  // A profile handle is a document handle too.
  void* root = Config_RootNode(profile);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(CfgNode_GetNodeName(root), "p");

  EXPECT_EQ(Simple_SGetProfileInt(profile, "s", "i", 0), 4);
  // With a null handle the caller's default comes back.
  EXPECT_EQ(Simple_SGetProfileInt(nullptr, "s", "i", 8), 8);
  EXPECT_EQ(Simple_SGetProfileType(profile, "s", "b"), 2);
  EXPECT_EQ(Simple_SGetProfileType(nullptr, "s", "b"), -1);

  // The 9s mark bytes that a call has not written.
  unsigned char bytes[4] = {9, 9, 9, 9};
  int size = -1;
  // A null buffer asks for the size alone. Binary sizes count just the data, with no terminator: 3
  // here.
  EXPECT_TRUE(Simple_SGetProfileBinary(profile, "s", "b", nullptr, &size));
  EXPECT_EQ(size, 3);
  size = 2;
  EXPECT_FALSE(Simple_SGetProfileBinary(profile, "s", "b", bytes, &size));
  EXPECT_EQ(size, 3);
  EXPECT_EQ(bytes[0], 9);
  size = 4;
  EXPECT_TRUE(Simple_SGetProfileBinary(profile, "s", "b", bytes, &size));
  EXPECT_EQ(size, 3);
  // The explicit length takes in the fourth byte, still 9, showing that nothing is written past
  // the three data bytes.
  EXPECT_EQ(std::string(bytes, bytes + 4), std::string("\x01\x02\x03\x09", 4));
  size = 4;
  EXPECT_FALSE(Simple_SGetProfileBinary(profile, "s", "none", bytes, &size));
  EXPECT_EQ(size, 0);

  unsigned char out[] = {0xDE, 0xAD};
  EXPECT_TRUE(Simple_SWriteProfileBinary(profile, "w", "bin", out, 2));
  // A negative length is refused, and the file check below shows that the value written before it
  // survives.
  EXPECT_FALSE(Simple_SWriteProfileBinary(profile, "w", "bin", out, -1));
  EXPECT_TRUE(Simple_SWriteProfileInt(profile, "w", "int", 7));
  EXPECT_TRUE(Simple_SWriteProfileString(profile, "w", "str", "s"));
  // No Simple_Save has run yet, so the writes themselves must reach the user's file, creating
  // section "w" on the way. The bytes DE AD encode as 3q0=.
  EXPECT_NE(Read("cfg/user/profile.xml").find("<entry name=\"bin\" type=\"BINARY\">3q0=</entry>"),
            std::string::npos);
  EXPECT_TRUE(Simple_SDeleteEntry(profile, "w", "int"));
  // Deleting something already gone reports false.
  EXPECT_FALSE(Simple_SDeleteEntry(profile, "w", "int"));
  EXPECT_TRUE(Simple_SDeleteSection(profile, "w"));
  EXPECT_FALSE(Simple_SDeleteSection(profile, "w"));
  EXPECT_TRUE(Simple_Save(profile));
  Simple_Reload(profile);
  // The default -1 after a reload shows that the deletion reached the disk.
  EXPECT_EQ(Simple_SGetProfileInt(profile, "w", "int", -1), -1);
  Simple_ReleaseConfig(profile);

  void* system = GetSystemConfig();
  ASSERT_NE(system, nullptr);
  // Repeated calls give the same handle, which this test does not release.
  EXPECT_EQ(GetSystemConfig(), system);
  EXPECT_TRUE(Simple_SWriteProfileInt(system, "rbutton", "rbuttonpopmenu", 1));
  EXPECT_EQ(Simple_SGetProfileInt(system, "rbutton", "rbuttonpopmenu", 0), 1);
}

}  // namespace
