// The indicator catalogue read from the six configuration documents of the
// tree, and what the calculation centre adds while a chart runs.
#include "plugin_view/chart_data/indice_library.h"

#include <gtest/gtest.h>

#include "plugin_view/chart_data/tests/chart_tree.h"

namespace {

using namespace qor_chart;
using chart_test::ChartTree;
using Items = std::vector<std::string>;

// The library reads the documents as it is constructed, so each test writes its files first and
// creates the library afterwards.
class IndiceLibraryTest : public chart_test::ChartTreeTest {};

// Documents as the shipped ones are written: UTF-8, values as child elements.
const char kNewIndice[] =
    u8R"(<?xml version="1.0" encoding="UTF-8"?>
<newindice>
  <DIDIndice>
    <name>MA</name><exportnum>2</exportnum><indicetype>2</indicetype>
    <export1>did=5,7,5;name=MA5;calcname=ma;color=0xFF0000;linetype=2;displaytype=1;</export1>
    <export2>did=7,9;name=MA10;calcname=ma;color=0x00FF00;linetype=1;displaytype=0;</export2>
  </DIDIndice>
  <other><name>IGNORED</name></other>
  <DIDIndice>
    <name>均线组</name><exportnum>1</exportnum><indicetype>3</indicetype>
    <wrong>did=1;name=X;</wrong>
    <label>not a name</label><exportnum>1</exportnum><indicetype>4</indicetype>
    <export1>did=2;name=Y;calcname=y;</export1>
  </DIDIndice>
  <DIDIndice>
    <label>no name here</label><exportnum>5</exportnum><indicetype>1</indicetype>
    <export1>name=SHORT;</export1>
  </DIDIndice>
  <DIDIndice>
    <name>KDJ</name><exportnum>1</exportnum><indicetype>2</indicetype>
    <export1>name=K;</export1>
  </DIDIndice>
</newindice>)";

// Holds the awkward inputs on purpose: a calculation unit listed twice, a name that differs from
// one in the other document only by case, and elements that are present but empty.
const char kIndice[] =
    u8R"(<indice>
  <DIDIndice><name>ETFSTAT</name><indicetype>7</indicetype><datatype>303;301</datatype>
    <calcunit>etfpurchase;etfredeem;etfpurchase</calcunit></DIDIndice>
  <DIDIndice><name>kdj</name><indicetype>4</indicetype><datatype></datatype><calcunit></calcunit></DIDIndice>
</indice>)";

const char kCalcOutputs[] =
    u8R"(<outputs>
  <DIDOutput><CalcName>EtfSum</CalcName><CalcType>1</CalcType><ScriptPath>etf\sum.qs</ScriptPath>
    <ScriptName>EtfSum</ScriptName></DIDOutput>
</outputs>)";

const char kUserOutputs[] =
    u8R"(<outputs>
  <DIDOutput><CalcName>etfiopv</CalcName><ScriptPath>etf\iopv.qs</ScriptPath><ScriptName>Iopv</ScriptName>
    <indiexp>name=IOPV;type=1;</indiexp><req>service=x&amp;obj={obj}</req><hisreq></hisreq></DIDOutput>
</outputs>)";

// The list has an empty entry and a repeated one; both are dropped, leaving MA and KDJ. Template
// file lists treat empty entries differently.
const char kFreqIndi[] =
    u8R"(<groups>
  <Indis><Name>常用</Name><Type>1</Type><Indi>MA;;KDJ;MA</Indi></Indis>
  <Indis><Name>K线</Name><Type>0</Type><Indi>VOL</Indi></Indis>
</groups>)";

const char kTemplates[] =
    u8R"(<templates>
  <Template><Name>日线</Name><Type>K</Type><TPT>x;y;</TPT><TPM>a</TPM></Template>
  <Template><Name>日线</Name><Type>K2</Type><TPT>y;z</TPT><TPM>a;b</TPM></Template>
</templates>)";

void WriteAll() {
  ChartTree::WriteCatalogue("newindice", kNewIndice);
  ChartTree::WriteCatalogue("indice", kIndice);
  ChartTree::WriteCatalogue("Indiceoutput", kCalcOutputs);
  ChartTree::WriteCatalogue("UserNameOutput", kUserOutputs);
  ChartTree::WriteCatalogue("FreqIndi", kFreqIndi);
  ChartTree::WriteCatalogue("templatecfg", kTemplates);
}

TEST_F(IndiceLibraryTest, ReadsTheNewIndiceDocument) {
  WriteAll();
  QorIndiceLibrary lib;
  const IndiceDesc& ma = lib.FindIndice("ma");
  EXPECT_EQ(ma.type, 2);
  EXPECT_EQ(ma.attrib, 0);
  // The ids of all exports are merged in order of first appearance, each once: 5,7,5 and then 7,9
  // give 5, 7, 9.
  EXPECT_EQ(ma.dids, (std::vector<int32_t>{5, 7, 9}));
  ASSERT_EQ(ma.outputs.size(), 2u);
  EXPECT_EQ(ma.outputs[0].name, "MA5");
  // Written as "ma" in the document: calculation names of outputs are stored in upper case, while
  // display names stay as written.
  EXPECT_EQ(ma.outputs[0].calcName, "MA");
  EXPECT_EQ(ma.outputs[0].color, 0xFF0000u);
  EXPECT_EQ(ma.outputs[0].lineType, 2);
  EXPECT_EQ(ma.outputs[0].displayType, 1);
  EXPECT_EQ(ma.outputs[1].name, "MA10");
  EXPECT_TRUE(lib.IsConfiguredIndice("MA"));
  EXPECT_FALSE(lib.IsConfiguredIndice("IGNORED")) << "only DIDIndice records";

  // A record of two groups: the misnamed export gives an empty line; the
  // second group's first element is no "name" (the name stays), its type
  // replaces the first one's.
  const IndiceDesc& group = lib.FindIndice("均线组");
  EXPECT_EQ(group.type, 4);
  ASSERT_EQ(group.outputs.size(), 2u);
  EXPECT_EQ(group.outputs[0].name, "");
  // The misnamed element adds an empty output but none of its content, so its id 1 is missing and
  // only the 2 of the second group remains.
  EXPECT_TRUE(group.dids == (std::vector<int32_t>{2}));
  EXPECT_EQ(group.outputs[1].calcName, "Y");

  // Without a "name" element the record is stored under the empty name; an
  // export count beyond the children stops at the last child.
  EXPECT_EQ(lib.FindIndice("").outputs.size(), 1u);
  EXPECT_EQ(lib.FindIndice("").type, 1);
}

TEST_F(IndiceLibraryTest, TheIndiceDocumentWinsAndListsCalculationUnits) {
  WriteAll();
  QorIndiceLibrary lib;
  const IndiceDesc& etf = lib.FindIndice("EtfStat");
  EXPECT_EQ(etf.type, 7);
  EXPECT_EQ(etf.calcUnits, (Items{"ETFPURCHASE", "ETFREDEEM"}));
  // This record has no exports; its outputs are made from the units, one for each distinct unit,
  // with the unit as calculation name, no display name and line type 1.
  ASSERT_EQ(etf.outputs.size(), 2u);
  EXPECT_EQ(etf.outputs[1].calcName, "ETFREDEEM");
  EXPECT_EQ(etf.outputs[1].lineType, 1);
  EXPECT_EQ(etf.outputs[1].name, "");
  // The order of the document is kept, not sorted.
  EXPECT_EQ(etf.dataTypes, (std::vector<int32_t>{303, 301}));
  EXPECT_TRUE(lib.HasCalcUnits("etfstat"));

  // "kdj" of the indice document replaces "KDJ" of the newindice one whole.
  const IndiceDesc& kdj = lib.FindIndice("KDJ");
  // The newindice record had type 2 and an output named K; neither survives, so the two records
  // are not merged.
  EXPECT_EQ(kdj.type, 4);
  ASSERT_EQ(kdj.outputs.size(), 1u);
  EXPECT_EQ(kdj.outputs[0].calcName, "") << "an empty calcunit gives one empty unit";
  // An empty list still splits into one entry, which reads as the number 0, just as the empty unit
  // list gives one empty unit.
  EXPECT_EQ(kdj.dataTypes, (std::vector<int32_t>{0}));
  EXPECT_EQ(lib.GetIndiceTitle("kdj").name, "KDJ") << "the first stored spelling stays the key";
  // MA does have outputs, but they come from exports; having outputs does not imply having
  // calculation units.
  EXPECT_FALSE(lib.HasCalcUnits("MA"));
}

TEST_F(IndiceLibraryTest, ReadsOutputsGroupsAndTemplates) {
  WriteAll();
  QorIndiceLibrary lib;
  CalcOutput out;
  // A marker value that no document contains: a failed lookup must return 0 and leave the caller's
  // record untouched.
  out.calcType = -5;
  EXPECT_EQ(lib.GetCalcOutput("ETFSUM", out), 0) << "calculation names keep their case";
  EXPECT_EQ(out.calcType, -5);
  ASSERT_EQ(lib.GetCalcOutput("EtfSum", out), 1);
  EXPECT_EQ(out.calcType, 1);
  EXPECT_EQ(out.scriptPath, "etf\\sum.qs");

  ASSERT_EQ(lib.userOutputs.count("ETFIOPV"), 1u) << "user output names upper-cased";
  const UserOutput& iopv = lib.userOutputs.at("ETFIOPV");
  EXPECT_EQ(iopv.indiExp, "name=IOPV;type=1;");
  // The escaped ampersand of the document arrives as a plain one, and the empty history request is
  // kept as one empty entry.
  EXPECT_EQ(iopv.reqs, (Items{"service=x&obj={obj}"}));
  EXPECT_EQ(iopv.hisReqs, (Items{""}));

  ASSERT_EQ(lib.freqGroups.size(), 2u);
  EXPECT_EQ(lib.freqGroups.at("常用").indis, (Items{"MA", "KDJ"}));
  EXPECT_EQ(lib.freqGroups.at("常用").type, "1");

  const auto templates = lib.GetTemplates();
  ASSERT_EQ(templates.size(), 1u);
  const TemplateDesc& day = templates.at("日线");
  // The second record of the same name replaces the type, while its file lists are added to the
  // first one's.
  EXPECT_EQ(day.type, "K2");
  // "x;y;" splits into x, y and an empty entry after the last separator; "y;z" then adds only z,
  // because y is already there.
  EXPECT_EQ(day.tptFiles, (Items{"x", "y", "", "z"}))
      << "a template named twice keeps both lists, each file once";
  EXPECT_EQ(day.tpmFiles, (Items{"a", "b"}));
}

TEST_F(IndiceLibraryTest, WhatTheCentreAddsWhileTheChartRuns) {
  WriteAll();
  QorIndiceLibrary lib;
  EXPECT_EQ(FormatIndiceTitle(lib.GetIndiceTitle("BOLL")), "BOLL");
  EXPECT_EQ(lib.GetIndiceTitle("BOLL").count, -1);

  // Each parameter is name, value, minimum and maximum, closed by a semicolon. The last two
  // arguments are the attribute and the type.
  lib.SetIndiceParams("ma", "N,5.000000,1.000000,100.000000;M,10.000000,2.000000,200.000000;", 3, 2);
  const IndiceDesc& ma = lib.FindIndice("MA");
  EXPECT_EQ(ma.attrib, 3);
  ASSERT_EQ(ma.params.size(), 2u);
  EXPECT_EQ(ma.outputs.size(), 2u) << "the outputs stay";
  const IndiceTitle title = lib.GetIndiceTitle("ma");
  EXPECT_EQ(title.name, "MA");
  // The title takes the current values, the second field of each parameter, and prints them
  // without trailing zeros.
  EXPECT_EQ(FormatIndiceTitle(title), "MA(5,10)");
  EXPECT_FALSE(lib.IsConfiguredIndice("NEW"));

  // Unlike MA, this name has no record yet; setting parameters creates one, even when the
  // parameter text is empty.
  lib.SetIndiceParams("NEW", "", 0, 3);
  EXPECT_EQ(lib.FindIndice("NEW").type, 3);
  EXPECT_TRUE(lib.FindIndice("NEW").params.empty());
  lib.SetIndiceExtra({1.5f, 2}, "new");
  EXPECT_EQ(lib.FindIndice("NEW").extraData, (std::vector<float>{1.5f, 2}));

  EXPECT_TRUE(lib.GetIndiceOutputs("ABSENT").empty());
  // The lower-case spelling finds the entry stored as ABSENT, since the map itself ignores case.
  // This call therefore changes the library, but a stored empty description still does not count
  // as configured.
  EXPECT_EQ(lib.descs.count("absent"), 1u) << "asking for outputs stores an empty description";
  EXPECT_EQ(lib.FindIndice("ABSENT").type, 4);
  EXPECT_FALSE(lib.IsConfiguredIndice("ABSENT"));
  EXPECT_EQ(lib.GetIndiceOutputs("MA").size(), 2u);
}

TEST_F(IndiceLibraryTest, MissingDocumentsLeaveTheLibraryEmpty) {
  // The tree's documents are empty roots; the non-document cases below also
  // hold when a document is missing or broken.
  ChartTree::WriteCatalogue("indice", "<indice><DIDIndice><name>A</name>");
  ChartTree::WriteFile("cfg/system/qor_indicenew/FreqIndi.xml", "");
  QorIndiceLibrary lib;
  EXPECT_TRUE(lib.descs.empty());
  EXPECT_TRUE(lib.freqGroups.empty());
  EXPECT_TRUE(lib.templates.empty());
  const IndiceDesc& none = lib.FindIndice("MA");
  EXPECT_EQ(none.type, 4);
  // The addresses are compared, not the contents: two absent names return the same object, so a
  // caller cannot tell from the reference which name was asked for.
  EXPECT_EQ(&none, &lib.FindIndice("KDJ")) << "one shared empty description";
  EXPECT_TRUE(QorIndiceLibrary(false).calcOutputs.empty());
}

}  // namespace
