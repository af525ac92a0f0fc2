// Profile stores: nested sections made on the way, entries renamed by letter
// case, numbers read as atoi reads them, binary values, types, deletions,
// lists, the save after each change or on request, and stores sharing one
// document.
#include "base/config/simple_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/tests/config_tree.h"

namespace {

// Two configurations are declared here, one with modifymode "user" under a module and one plain at
// the top level, and the tests open CSimpleConfig stores on them by name. A write goes to the
// in-memory document first. Depending on the mode given to the constructor it then reaches the
// user folder at once or when Save is called. Reads see the document, so they do not depend on a
// save.
const char kConfig[] = R"(<qor>
  <MODULE name="system">
    <CONFIG name="config" path="system\config.xml" filetype="xml" modifymode="user"/>
  </MODULE>
  <CONFIG name="view" path="view.xml" filetype="xml"/>
</qor>)";

// The files are written before any store is opened, because the configuration singletons read the
// tree on first use.
class SimpleConfigTest : public ConfigTree {
 protected:
  SimpleConfigTest() {
    WriteConfigXml(kConfig);
    Write("cfg/system/system/config.xml", "<config/>");
    Write(
        "cfg/system/view.xml",
        "<view><entry name=\"num\" type=\"STRING\">12abc</entry>"
        "<entry name=\"word\" type=\"string\">abc</entry>"
        "<section name=\"s\"><section name=\"inner\"/><section/><entry name=\"e\" type=\"INT\">1</entry>"
        "<entry name=\"untyped\">2</entry><other name=\"o\" type=\"BINARY\"/></section></view>");
  }
  std::string UserFile() { return Read("cfg/user/system/config.xml"); }
};

TEST_F(SimpleConfigTest, WritesMakeSectionsAndSave) {
  CSimpleConfig store("system\\config", CSimpleConfig::kSaveEachChange);
  ASSERT_TRUE(store.IsExist());
  // Neither section exists yet, so the write makes "a", then "b" inside it, then the entry, and
  // saves the result in the user folder.
  ASSERT_EQ(store.SWriteProfileInt("a\\b", "Key", 5), 1);
  EXPECT_EQ(UserFile(),
            "<config>\n    <section name=\"a\">\n        <section name=\"b\">\n"
            "            <entry name=\"Key\" type=\"INT\">5</entry>\n        </section>\n"
            "    </section>\n</config>\n");
  EXPECT_EQ(Read("cfg/system/system/config.xml"), "<config/>");

  // The same entry by other letter case takes the caller's spelling.
  ASSERT_EQ(store.SWriteProfileString("A\\\\B\\", "KEY", "text"), 1);
  EXPECT_NE(UserFile().find("<entry name=\"KEY\" type=\"STRING\">text</entry>"), std::string::npos);
  // The search is case-sensitive, so it shows that the old spelling is gone and no second entry
  // was added beside it. The doubled and trailing separators in the path above made no extra
  // sections.
  EXPECT_EQ(UserFile().find("Key"), std::string::npos);
  EXPECT_EQ(store.SGetProfileString("a\\b", "key", "d").str(), "text");
  EXPECT_EQ(store.SGetProfileType("a\\b", "KeY"), CSimpleConfig::kTypeString);

  // An empty path stands for the root element.
  ASSERT_EQ(store.SWriteProfileInt("", "top", -3), 1);
  EXPECT_EQ(store.SGetProfileInt("\\", "top", 0), -3);
  std::vector<std::string> sections;
  std::vector<CSimpleConfig::Entry> entries;
  // The lists and the type lookup do not take an empty path for the root, unlike the reads and
  // writes: "top" exists there, yet they report nothing.
  EXPECT_EQ(store.EnumSection(sections, ""), 0);
  EXPECT_EQ(store.EnumEntry(entries, ""), 0);
  EXPECT_EQ(store.SGetProfileType("", "top"), CSimpleConfig::kTypeNone);

  unsigned char bytes[] = {0, 1, 2, 0xFF, 0x80};
  ASSERT_EQ(store.SWriteProfileBinary("bin", "b", bytes, sizeof bytes), 1);
  // Binary values are stored as Base64: 00 01 02 gives "AAEC", and the remaining FF 80 gives
  // "/4A=" with one padding character.
  EXPECT_NE(UserFile().find(">AAEC/4A=</entry>"), std::string::npos);
  CSimpleConfig::Bytes out;
  ASSERT_EQ(store.SGetProfileBinary("bin", "b", out), 1);
  ASSERT_EQ(out->size(), sizeof bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out->data()), out->size()),
            std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
  EXPECT_EQ(store.SGetProfileBinary("bin", "none", out), 0);
  EXPECT_EQ(out->size(), sizeof bytes);  // left as it was
  // An empty value is still an entry: reading it returns 1 with size 0, whereas a missing entry
  // returns 0 and leaves the output alone.
  ASSERT_EQ(store.SWriteProfileBinary("bin", "empty", nullptr, 0), 1);
  ASSERT_EQ(store.SGetProfileBinary("bin", "empty", out), 1);
  EXPECT_EQ(out->size(), 0u);

  ASSERT_EQ(store.SDeleteEntry("a\\b", "key"), 1);
  EXPECT_EQ(store.SGetProfileString("a\\b", "KEY", "gone").str(), "gone");
  // The result tells whether something was deleted, so a second call for the same entry returns 0.
  EXPECT_EQ(store.SDeleteEntry("a\\b", "key"), 0);
  // The section goes together with "b" nested in it.
  ASSERT_EQ(store.SDeleteSection("a"), 1);
  EXPECT_EQ(UserFile().find("name=\"a\""), std::string::npos);
  EXPECT_EQ(store.SDeleteSection("a"), 0);
}

TEST_F(SimpleConfigTest, ReadsFallBackAndListsSkipWhatTheyCannotName) {
  CSimpleConfig view("view", CSimpleConfig::kSaveEachChange);
  EXPECT_EQ(view.SGetProfileInt("", "num", 7), 12);  // atoi, whatever the type
  // The default stands in for a missing entry only. "abc" is present but has no leading digits, so
  // it reads as 0.
  EXPECT_EQ(view.SGetProfileInt("", "word", 7), 0);  // not the default
  EXPECT_EQ(view.SGetProfileInt("", "none", 7), 7);
  // A null section path is a failed lookup and not the root, so the default comes back although
  // "num" exists there.
  EXPECT_EQ(view.SGetProfileInt(nullptr, "num", 7), 7);
  EXPECT_EQ(view.SGetProfileString("", "none", nullptr).str(), "");
  EXPECT_EQ(view.SGetProfileType("s", "e"), CSimpleConfig::kTypeInt);
  EXPECT_EQ(view.SGetProfileType("s", "o"), CSimpleConfig::kTypeBinary);  // any element name
  EXPECT_EQ(view.SGetProfileType("s", "untyped"), CSimpleConfig::kTypeNone);
  // The type lookup does not skip a leading separator, though SGetProfileInt accepts one.
  EXPECT_EQ(view.SGetProfileType("\\s", "e"), CSimpleConfig::kTypeNone);

  std::vector<std::string> sections{"kept"};
  // Names are appended to what the list already holds, and the result counts only the added ones.
  // The section without a name is left out.
  EXPECT_EQ(view.EnumSection(sections, "s"), 1);
  EXPECT_EQ(sections, (std::vector<std::string>{"kept", "inner"}));
  std::vector<CSimpleConfig::Entry> entries;
  // Of the three named elements in "s" only "e" is listed: "untyped" has no type and "o" is not an
  // entry element. The section name matches in any letter case.
  ASSERT_EQ(view.EnumEntry(entries, "S"), 1);
  EXPECT_EQ(entries[0].name, "e");
  EXPECT_EQ(entries[0].type, CSimpleConfig::kTypeInt);
  EXPECT_EQ(view.EnumSection(sections, "s\\inner"), 0);
  EXPECT_EQ(view.EnumSection(sections, "none"), 0);

  // A store on an undeclared name can still be called: reads give the default, writes return 0 and
  // Save returns false.
  CSimpleConfig none("undeclared", CSimpleConfig::kSaveEachChange);
  EXPECT_FALSE(none.IsExist());
  EXPECT_EQ(none.SGetProfileInt("", "num", 7), 7);
  EXPECT_EQ(none.SWriteProfileInt("", "num", 1), 0);
  EXPECT_EQ(none.SGetProfileType("s", "e"), CSimpleConfig::kTypeNone);
  EXPECT_FALSE(none.Save());
}

TEST_F(SimpleConfigTest, WithAModeFlagChangesWaitForSave) {
  CSimpleConfig store("system\\config", CSimpleConfig::kSaveOnRequest);
  ASSERT_EQ(store.SWriteProfileInt("s", "k", 1), 1);
  // The write has changed only the document in memory; no user file exists until Save.
  EXPECT_FALSE(Exists("cfg/user/system/config.xml"));
  ASSERT_TRUE(store.Save());
  EXPECT_NE(UserFile().find(">1</entry>"), std::string::npos);
}

TEST_F(SimpleConfigTest, StoresOnOneConfigurationShareItsDocument) {
  CSimpleConfig first("system\\config", CSimpleConfig::kSaveOnRequest);
  CSimpleConfig second("system\\config", CSimpleConfig::kSaveOnRequest);
  ASSERT_EQ(first.SWriteProfileString("s", "k", "from first"), 1);
  // Nothing has been saved yet, so the value can only come through the shared document.
  EXPECT_EQ(second.SGetProfileString("s", "k", "").str(), "from first");
  ASSERT_EQ(second.SWriteProfileInt("s", "n", 2), 1);
  ASSERT_TRUE(first.Save());  // one save keeps both writes
  EXPECT_NE(UserFile().find("from first"), std::string::npos);
  EXPECT_NE(UserFile().find(">2</entry>"), std::string::npos);

  // The system store is over "system\config".
  CSimpleConfig* system = CSystemConfig::GetInstance()->GetSystemConfig();
  // The system store sees the same document as well, so a change made through any of these stores
  // shows in the others.
  EXPECT_EQ(system->SGetProfileString("s", "k", "").str(), "from first");
  EXPECT_EQ(CSystemConfig::GetInstance(), CSystemConfig::GetInstance());
}

}  // namespace
