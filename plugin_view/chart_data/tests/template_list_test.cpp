// Saved templates under the module folder of the tree, the sorted list they
// go into, and the frequent-indicator listing.
#include <gtest/gtest.h>

#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/template_files.h"
#include "plugin_view/chart_data/tests/chart_tree.h"

namespace {

using namespace qor_chart;
using chart_test::ChartTree;
using Items = std::vector<std::string>;

// Copies the list in its own order, so that one comparison checks content, order and length
// together.
Items ItemsOf(const mfc::CStringArray& list) {
  Items items;
  for (int i = 0; i < list.GetSize(); ++i) items.push_back(list[i].str());
  return items;
}

// Every case gets the same files anew: the constructor clears leftovers before writing, and the
// destructor removes the folder again.
class TemplateListTest : public chart_test::ChartTreeTest {
 protected:
  TemplateListTest() {
    ChartTree::RemoveFolder("UserData");
    // Names on disk are UTF-8; the system sees them in GBK.
    for (const char* f : {u8"UserData/IndiTemp/A.TPM", u8"UserData/IndiTemp/b.tpm",
                          u8"UserData/IndiTemp/T1.TPT", u8"UserData/IndiTemp/SHA股/A.TPM",
                          u8"UserData/IndiTemp/SHA股/均线.TPM", u8"UserData/IndiTemp/SH股票/C.TPM",
                          u8"UserData/IndiTemp/SH股票/D.TPM/inside", u8"UserData/IndiTemp/SH股票/T2.tpt",
                          u8"UserData/Secret.TPM", u8"UserData/IndiTemp/SZA股/Z.TPM"})
      ChartTree::WriteFile(f, "template");
    // The market letters of the code combine with label and type name into the folders "SHA股" and
    // "SH股票". "SZA股" belongs to another market, so its Z must not show up.
    ds_.SetObjects({"SH600000"});
    info_.label = "A股";
    info_.typeName = "股票";
  }
  ~TemplateListTest() override { ChartTree::RemoveFolder("UserData"); }

  QorDataSource ds_{false};
  ObjectInfo info_;
};

// The return value counts the files found, not the entries listed: A lies in both the common
// folder and "SHA股", so 5 files give 4 names. The flag chooses between TPM and TPT files, and each
// call replaces the list, "stale" included.
TEST_F(TemplateListTest, ListsTheSecuritysCommonAndTypeFoldersOnce) {
  EXPECT_EQ(GetModuleFolder() + "/", ChartTree::Root());
  EXPECT_EQ(GetUserDataFolder(), GetModuleFolder() + "\\UserData\\");

  mfc::CStringArray list;
  list.Add("stale");
  EXPECT_EQ(ds_.ListTemplates(list, info_, false), 5)
      << "A twice, 均线, b and C; the folder D.TPM is none";
  EXPECT_EQ(ItemsOf(list), (Items{"A", "C", "b", "均线"}));
  EXPECT_EQ(ds_.ListTemplates(list, info_, true), 2);
  EXPECT_EQ(ItemsOf(list), (Items{"T1", "T2"}));

  ObjectInfo other;
  other.label = "B股";
  EXPECT_EQ(ds_.ListTemplates(list, other, false), 2) << "folders that do not exist add nothing";
}

// Both separators are tried, since the paths built here use backslashes as well. "Secret" would
// appear in the list if a label led up to UserData.
TEST_F(TemplateListTest, NamesFromTheServerStayInsideTheTemplateFolders) {
  mfc::CStringArray list;
  // "A股/../.." would reach UserData/ through the security's own folder.
  for (const char* label : {"/../..", "\\..\\..", "..", "A股/../..", "A股\\..\\.."}) {
    ObjectInfo bad = info_;
    bad.label = label;
    bad.typeName = label;
    ds_.ListTemplates(list, bad, false);
    EXPECT_EQ(ItemsOf(list), (Items{"A", "b"})) << label << ": only the common folder";
  }
  // The label and type name are good again here, so only the code can keep the security's own
  // folders out.
  ds_.SetObjects({"../.."});
  EXPECT_EQ(ds_.ListTemplates(list, info_, false), 2) << "nor does a code";
}

// Bytes compare as unsigned: capitals come before "a", and "均", whose bytes are above 0x7F, goes
// last. A repeat returns false and leaves the list as it was.
TEST(InsertSortedUnique, KeepsABytewiseOrderWithoutRepeats) {
  mfc::CStringArray list;
  EXPECT_TRUE(InsertSortedUnique("M", list));
  EXPECT_TRUE(InsertSortedUnique("B", list));
  EXPECT_TRUE(InsertSortedUnique("a", list));
  EXPECT_FALSE(InsertSortedUnique("M", list));
  EXPECT_TRUE(InsertSortedUnique("均", list));
  EXPECT_TRUE(InsertSortedUnique("C", list));
  EXPECT_EQ(ItemsOf(list), (Items{"B", "C", "M", "a", "均"}));
}

// The flag selects type "0" or type "1". Of the two groups of type "0" only B is listed, and a
// group's indicators keep their own order: MA stays ahead of KDJ.
TEST(ListIndices, ListsOneFrequentGroup) {
  QorDataSource ds(false);
  mfc::CStringArray list;
  ds.library.freqGroups["A"] = {"A", "1", {"MA", "KDJ"}};
  EXPECT_EQ(ds.ListIndices(list, false), 0);
  EXPECT_TRUE(ItemsOf(list).empty()) << "no group of type \"0\"";
  ds.library.freqGroups["B"] = {"B", "0", {"VOL"}};
  ds.library.freqGroups["C"] = {"C", "0", {"RSI"}};
  ds.ListIndices(list, false);
  EXPECT_EQ(ItemsOf(list), (Items{"VOL"}));
  ds.ListIndices(list, true);
  EXPECT_EQ(ItemsOf(list), (Items{"MA", "KDJ"}));
}

}  // namespace
