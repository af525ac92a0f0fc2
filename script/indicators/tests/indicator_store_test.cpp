// The indicator store's reader over documents held in memory: what a record
// carries, every rule that skips a record, and the bounds; the shipped
// store; the manager's lookups and its query table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/config/xml_config.h"
#include "platform/bytes/little_endian.h"
#include "script/formula_engine/formula_compiler.h"
#include "script/formula_engine/tests/engine_support.h"
#include "script/indicators/indicator_manager.h"
#include "script/indicators/indicator_store.h"

namespace {

using qor_formula_v2::IndicatorDef;
using qor_formula_v2::IndicatorManager;
using qor_formula_v2::ReadIndicatorStore;

// Wraps the body in one root element and parses it from memory. The output vector starts empty, so
// the reader's return value must equal the number of records it appended; each test that calls
// this helper checks that as well.
std::vector<IndicatorDef> Read(const std::string& body, const char* root = "indicators") {
  const std::string text = std::string("<") + root + ">" + body + "</" + root + ">";
  CXmlConfig document;
  document.LoadFromFile(text.c_str());
  std::vector<IndicatorDef> out;
  const size_t read = ReadIndicatorStore(&document, "test", out);
  EXPECT_EQ(read, out.size());
  return out;
}

TEST(IndicatorStoreTest, ARecordCarriesItsParametersReferencesAndScripts) {
  // The formula sits in CDATA because its "<" would otherwise open a tag. The unknown note element
  // must not disturb the record, and M1 leaves out its step so that the default shows.
  const std::vector<IndicatorDef> defs = Read(R"(
    <indicator name="KDJ" type="4" attrib="3">
      <note>ignored</note>
      <param name="N" default="9" min="1" max="100" step="1"/>
      <param name="M1" default="3.5" min="2" max="100"/>
      <reference value="20"/><reference value="-80.25"/>
      <formula><![CDATA[K: IF(CLOSE<OPEN, 1, 2);]]></formula>
      <luafile>kdj.lua</luafile>
    </indicator>)");
  ASSERT_EQ(defs.size(), 1u);
  const IndicatorDef& d = defs[0];
  EXPECT_EQ(d.name, "KDJ");
  EXPECT_EQ(d.type, 4);
  EXPECT_EQ(d.attrib, 3);
  ASSERT_EQ(d.params.size(), 2u);
  EXPECT_EQ(d.params[0].name, "N");
  EXPECT_EQ(d.params[0].value, 9);
  EXPECT_EQ(d.params[0].min, 1);
  EXPECT_EQ(d.params[0].max, 100);
  EXPECT_EQ(d.params[1].value, 3.5);
  EXPECT_EQ(d.params[1].step, 1) << "the default step";
  // Exact comparison is sound here: 20 and -80.25 both have exact binary float values, as does the
  // 3.5 above.
  EXPECT_EQ(d.references, (std::vector<float>{20, -80.25f}));
  EXPECT_EQ(d.formula, "K: IF(CLOSE<OPEN, 1, 2);");
  EXPECT_EQ(d.lua_file, "kdj.lua");
}

// Each case puts one record between two good ones, so a failure shows whether a rule dropped too
// little, too much or the neighbours too.
TEST(IndicatorStoreTest, ARecordThatBreaksARuleIsSkippedAlone) {
  const std::string ok_param = R"(<param name="N" default="5" min="1" max="10"/>)";
  const std::string formula = "<formula>X: CLOSE;</formula>";
  // The record text stops before its closing indicator tag, which the loop appends. A new case
  // must leave that tag out, or the document is no longer well formed.
  struct Case {
    const char* what;
    std::string record;
    bool kept;
  };
  // A rejected case should break a single rule, or it proves nothing about the one it names. Some
  // depend on exact numbers: 1e39 is a valid double but above the largest float, about 3.4e38, and
  // the long formula is 3 + 65537 + 1 = 65541 bytes against 65536. The repeated parameter differs
  // only in case, "N" and "n", so parameter names are matched without regard to case. The accepted
  // file name shows that an upper-case extension, a hyphen and an underscore are allowed.
  const std::vector<Case> cases = {
      {"a whole record", R"(<indicator name="A" type="2">)" + ok_param + formula, true},
      {"a LuaJIT file only", R"(<indicator name="A" type="3"><luafile>A-1_b.LUA</luafile>)", true},
      {"no name", R"(<indicator type="2">)" + formula, false},
      {"an empty name", R"(<indicator name="" type="2">)" + formula, false},
      {"a name of 65 bytes", "<indicator name=\"" + std::string(65, 'N') + "\" type=\"2\">" + formula,
       false},
      {"kind 1", R"(<indicator name="A" type="1">)" + formula, false},
      {"kind 5", R"(<indicator name="A" type="5">)" + formula, false},
      {"a kind that is no number", R"(<indicator name="A" type="2x">)" + formula, false},
      {"no kind", R"(<indicator name="A">)" + formula, false},
      {"an attribute that is no number", R"(<indicator name="A" type="2" attrib="x">)" + formula, false},
      {"no script", R"(<indicator name="A" type="2">)" + ok_param, false},
      {"an empty formula", R"(<indicator name="A" type="2"><formula></formula>)", false},
      {"a parameter without a name",
       R"(<indicator name="A" type="2"><param default="5" min="1" max="10"/>)" + formula, false},
      {"a default below the minimum",
       R"(<indicator name="A" type="2"><param name="N" default="0" min="1" max="10"/>)" + formula, false},
      {"a maximum below the minimum",
       R"(<indicator name="A" type="2"><param name="N" default="5" min="6" max="4"/>)" + formula, false},
      {"a step of 0",
       R"(<indicator name="A" type="2"><param name="N" default="5" min="1" max="10" step="0"/>)" +
           formula,
       false},
      {"a number with trailing bytes",
       R"(<indicator name="A" type="2"><param name="N" default="5px" min="1" max="10"/>)" + formula,
       false},
      {"a number beyond a float",
       R"(<indicator name="A" type="2"><param name="N" default="1e39" min="1" max="1e40"/>)" + formula,
       false},
      {"a repeated parameter name",
       R"(<indicator name="A" type="2">)" + ok_param +
           R"(<param name="n" default="5" min="1" max="10"/>)" + formula,
       false},
      {"a reference that is no number",
       R"(<indicator name="A" type="2"><reference value="x"/>)" + formula, false},
      {"a file outside the folder", R"(<indicator name="A" type="2"><luafile>../a.lua</luafile>)", false},
      {"a file in a sub-folder", R"(<indicator name="A" type="2"><luafile>lua/a.lua</luafile>)", false},
      {"a hidden file", R"(<indicator name="A" type="2"><luafile>.a.lua</luafile>)", false},
      {"not a LuaJIT file", R"(<indicator name="A" type="2"><luafile>a.txt</luafile>)", false},
      {"a formula over 64 KiB",
       R"(<indicator name="A" type="2"><formula>X: )" + std::string(65537, '1') + ";</formula>", false},
  };
  for (const Case& c : cases) {
    // Between two good records, which stay.
    const std::string body = R"(<indicator name="BEFORE" type="2"><formula>X: 1;</formula></indicator>)" +
                             c.record + "</indicator>" +
                             R"(<indicator name="AFTER" type="2"><formula>X: 1;</formula></indicator>)";
    const std::vector<IndicatorDef> defs = Read(body);
    // Three records mean the middle one was kept, two that it was skipped. This has to be an
    // ASSERT, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(defs.size(), c.kept ? 3u : 2u) << c.what;
    EXPECT_EQ(defs.front().name, "BEFORE") << c.what;
    EXPECT_EQ(defs.back().name, "AFTER") << c.what;
  }
}

// Going over a bound has different effects: too many parameters drop the whole record, surplus
// references are cut off, and surplus records are left unread while the earlier ones stay.
TEST(IndicatorStoreTest, BoundsAndRepeats) {
  std::string params;
  // P0 to P16 are 17 distinct, valid parameters, so only their number can be the reason for the
  // skip.
  for (int i = 0; i < 17; ++i)
    params += "<param name=\"P" + std::to_string(i) + "\" default=\"1\" min=\"0\" max=\"2\"/>";
  EXPECT_TRUE(
      Read(R"(<indicator name="A" type="2">)" + params + "<formula>X: 1;</formula></indicator>").empty())
      << "17 parameters";
  std::string references;
  // Each value equals its position, 0 to 8, so the expected list shows that the surplus 7 and 8
  // are dropped from the end and the order is kept.
  for (int i = 0; i < 9; ++i) references += "<reference value=\"" + std::to_string(i) + "\"/>";
  const std::vector<IndicatorDef> refs =
      Read(R"(<indicator name="A" type="2">)" + references + "<formula>X: 1;</formula></indicator>");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].references, (std::vector<float>{0, 1, 2, 3, 4, 5, 6})) << "the first seven";

  // The first record of a name (any letter case) wins.
  const std::vector<IndicatorDef> repeated = Read(R"(
    <indicator name="ma" type="2"><formula>A: 1;</formula></indicator>
    <indicator name="MA" type="3"><formula>B: 2;</formula></indicator>)");
  // The two records differ in type and formula too, so the formula check tells which of them
  // survived.
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].formula, "A: 1;");

  std::string many;
  // The names I0 to I4099 are all different, so the rule on repeated names removes none and the
  // record limit alone decides the count.
  for (int i = 0; i < 4100; ++i)
    many +=
        "<indicator name=\"I" + std::to_string(i) + "\" type=\"2\"><formula>X: 1;</formula></indicator>";
  EXPECT_EQ(Read(many).size(), qor_formula_v2::IndicatorStoreLimits::kMaxRecords);

  // The record itself is valid, so the empty result can come only from the root element's name.
  EXPECT_TRUE(
      Read(R"(<indicator name="A" type="2"><formula>X: 1;</formula></indicator>)", "other").empty())
      << "another root";
  // A null document counts as an empty one: no records and a return value of 0.
  std::vector<IndicatorDef> none;
  EXPECT_EQ(ReadIndicatorStore(nullptr, "none", none), 0u);
}

// Reads the real file from the runtime directory and puts every formula through the translator, so
// an edit to the shipped store that no longer translates fails here under the indicator's name.
TEST(IndicatorStoreTest, TheShippedStoreHoldsSevenIndicatorsThatTranslate) {
  CXmlConfig document;
  ASSERT_TRUE(document.LoadFile(
      (std::string(QOR_RUNTIME_DIR) + "/cfg/system/qor_formula/systemindi.xml").c_str()));
  std::vector<IndicatorDef> defs;
  ReadIndicatorStore(&document, "systemindi", defs);
  std::vector<std::string> names;
  for (const IndicatorDef& d : defs) {
    names.push_back(d.name);
    std::vector<std::string> params;
    // The translator is given the parameter names only; defaults and ranges play no part in this
    // check.
    for (const auto& p : d.params) params.push_back(p.name);
    qor_script_test::RecordingClient client;
    qor_calculate::IRCode* code =
        qor_formula_v2::FormulaCompiler::Translate(d.formula, kRunTypeFormula, params, &client, 1);
    // Stops before Payload is called on a null result. The message names the indicator, since the
    // loop does not otherwise say where it was.
    ASSERT_NE(code, nullptr) << d.name;
    EXPECT_FALSE(qor_formula_v2::FormulaCompiler::Payload(code)->outputs.empty()) << d.name;
    code->Release();
  }
  // Compares the whole list, so a missing, added or reordered indicator fails as well.
  EXPECT_EQ(names, (std::vector<std::string>{"MA", "EMA", "MACD", "KDJ", "BOLL", "RSI", "VOL"}));
}

// The manager over the tests' runtime tree: the shipped store and the test
// store (see engine_support.h).
class IndicatorManagerTest : public ::testing::Test {
 protected:
  // The runtime tree is set up before a test body first asks for the manager. The manager is a
  // single instance, so its state carries over between these tests.
  void SetUp() override { qor_engine_test::EngineTree(); }
  static IndicatorManager* Manager() { return IndicatorManager::GetInstance(); }
};

TEST_F(IndicatorManagerTest, IndicatorsAreFoundWithoutRegardToCase) {
  EXPECT_EQ(Manager()->Load(), 13u) << "seven shipped, six of the tests";
  // An ASSERT, because the next line dereferences the result of the same lookup.
  ASSERT_NE(Manager()->Find("kdj"), nullptr);
  EXPECT_EQ(Manager()->Find("kdj")->name, "KDJ");
  EXPECT_EQ(Manager()->Find("LuaMa")->lua_file, "lua_ma.lua");
  EXPECT_EQ(Manager()->Find("NOPE"), nullptr);
  // An empty name finds nothing here, whereas in GetIndiTable it matches every indicator of the
  // requested kind.
  EXPECT_EQ(Manager()->Find(""), nullptr);
}

TEST_F(IndicatorManagerTest, TheQueryTableDescribesTheMatchingIndicators) {
  // Checks a single row column by column: name, parameter text, kind, attribute, reference count,
  // packed references and the nested table of output lines.
  table_t* kdj = Manager()->GetIndiTable("kdj", IndicatorManager::kAllKinds);
  ASSERT_NE(kdj, nullptr);
  EXPECT_STREQ(table_schema(kdj),
               "name:s;parameter:s;inditype:i;attrib:i;extranum:i;extradata:b;export:t");
  ASSERT_EQ(table_rows(kdj), 1);
  EXPECT_STREQ(table_get_str(kdj, 0, 0), "KDJ");
  // Each parameter is written as name, default, minimum and maximum with six decimals and closed
  // by a semicolon, the last one included. The step is not part of the text.
  EXPECT_STREQ(
      table_get_str(kdj, 0, 1),
      "N,9.000000,1.000000,100.000000;M1,3.000000,2.000000,100.000000;M2,3.000000,2.000000,100.000000;");
  EXPECT_EQ(table_get_int(kdj, 0, 2), 4);
  EXPECT_EQ(table_get_int(kdj, 0, 3), 0);
  EXPECT_EQ(table_get_int(kdj, 0, 4), 3);
  // Three references of 4 bytes each make 12. The loop below reads exactly that many, so a wrong
  // length must stop the test first.
  ASSERT_EQ(table_get_binary_len(kdj, 0, 5), 12);
  const auto* extra = static_cast<const uint8_t*>(table_get_binary(kdj, 0, 5));
  const float references[3] = {20, 50, 80};
  for (int k = 0; k < 3; ++k) {
    // The floats are packed as little-endian 32-bit words. 20 has the bits 0x41A00000 and is
    // stored as 00 00 A0 41; loading the word and copying its bits works on any host byte order
    // and alignment.
    const uint32_t bits = qor_platform::LoadLE32(extra + 4 * k);
    float value;
    std::memcpy(&value, &bits, 4);
    EXPECT_EQ(value, references[k]);
  }
  table_t* exports = table_get_table(kdj, 0, 6);
  ASSERT_NE(exports, nullptr);
  EXPECT_STREQ(table_schema(exports), "type:c;move:c;attrib:h;color:i;name:16c;varpos:h;attribex:h");
  ASSERT_EQ(table_rows(exports), 3);
  const char* const lines[3] = {"K", "D", "J"};
  for (int r = 0; r < 3; ++r) {
    const char* name = static_cast<const char*>(table_get_buff(exports, r, 4));
    // The name is a fixed field of 16 characters that need not end in a zero when full, so the
    // length search is capped at 16.
    EXPECT_EQ(std::string(name, strnlen(name, 16)), lines[r]);
    EXPECT_EQ(table_get_int(exports, r, 0), 1) << "a plain line";
  }
  // Destroyed only after the last use of extra, exports and name, which were all obtained from
  // this table. The nested table is not destroyed separately.
  table_destory(kdj);

  // MACD's stick line.
  table_t* macd = Manager()->GetIndiTable("MACD", IndicatorManager::kAllKinds);
  ASSERT_NE(macd, nullptr);
  EXPECT_EQ(table_get_int(table_get_table(macd, 0, 6), 2, 0), 3) << "COLORSTICK";
  table_destory(macd);

  struct Case {
    const char* name;
    int32_t type;
    int rows;  // 0: no table
  };
  // Kinds 2, 3 and 4 give 5 + 1 + 7 = 13 rows, the same as the query for 7, so together they cover
  // the store. Name and kind must both match: "MA" is found under 2 but not under 4. No match
  // yields a null table, not one with zero rows.
  const Case cases[] = {{"", 7, 13},  {"", 2, 5},   {"", 3, 1},     {"", 4, 7},
                        {"MA", 4, 0}, {"MA", 2, 1}, {"NOPE", 7, 0}, {"", 5, 0}};
  for (const Case& c : cases) {
    table_t* t = Manager()->GetIndiTable(c.name, static_cast<IndicatorManager::INDI_TYPE>(c.type));
    EXPECT_EQ(t ? table_rows(t) : 0, c.rows) << "'" << c.name << "' kind " << c.type;
    table_destory(t);
  }
  table_t* lua = Manager()->GetIndiTable("LOOPLUA", IndicatorManager::kAllKinds);
  ASSERT_NE(lua, nullptr);
  // The nested table is null for such a record, while the parameter text is an empty string and
  // not null.
  EXPECT_EQ(table_get_table(lua, 0, 6), nullptr) << "a LuaJIT file has no formula to describe it";
  EXPECT_STREQ(table_get_str(lua, 0, 1), "");
  table_destory(lua);
}

TEST_F(IndicatorManagerTest, LuaJitFilesComeOnlyFromTheIndicatorFolder) {
  // The string is reused on purpose: it still holds the text of loop.lua when the loop starts, so
  // the first refusal proves that a failed read clears it.
  std::string text;
  EXPECT_TRUE(IndicatorManager::ReadLuaFile("loop.lua", text));
  EXPECT_NE(text.find("while true"), std::string::npos);
  EXPECT_EQ(IndicatorManager::IndicatorFolder(),
            qor_engine_test::EngineTree() + "/cfg/system/qor_formula/lua/");
  // "../lua/loop.lua" leads back to the file just read, so it must be refused for its form and not
  // because it is absent. "missing.lua" is the opposite case, a well-formed name without a file.
  for (const char* name : {"../lua/loop.lua", "/etc/hostname", "loop", "", "missing.lua"}) {
    EXPECT_FALSE(IndicatorManager::ReadLuaFile(name, text)) << name;
    EXPECT_TRUE(text.empty()) << name;
  }
}

}  // namespace
