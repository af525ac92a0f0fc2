// The indicator catalogue and the style the runtime ships (demo/cfg, copied
// into build/runtime/cfg), copied into the test's own tree: every document
// reads, the local indicators list the units that the ETF calculation units
// provide, each unit has its output line and today's request, and the
// style colours every indicator line. The configuration manager keeps the
// first tree it reads for the process, so the copy is made once per program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <set>
#include <string>

#include "base/config/config_manager.h"
#include "platform/testing/scratch_folder.h"
#include "plugin_view/chart_data/indice_library.h"
#include "plugin_view/chart_data/series_style.h"
#include "skin/style/qor_style_mgr.h"

namespace {

using namespace qor_chart;

class ShippedTree : public ::testing::Environment {
 public:
  // Once: later repetitions keep the tree the configuration manager read.
  void SetUp() override {
    if (folder_) return;
    folder_ = std::make_unique<qor_test::ScratchFolder>("qor_shipped_catalogue");
    setenv("QOR_MODULE_DIR", (folder_->path() + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (folder_->path() + "/").c_str(), 1);
    ASSERT_EQ(folder_->Shell(std::string("cp -r '") + QOR_RUNTIME_DIR + "/cfg' ."), 0);
  }

 private:
  static inline std::unique_ptr<qor_test::ScratchFolder> folder_;  // removed at exit
};

const auto* g_tree = ::testing::AddGlobalTestEnvironment(new ShippedTree);

TEST(ShippedCatalogue, ReadsAndServesTheCalculationUnits) {
  QorIndiceLibrary lib;
  const std::set<std::string> units = {"ETFPURCHASE",  "ETFPURCHASEAVG", "ETFREDEEM",
                                       "ETFREDEEMAVG", "ETFSUM",         "ETFIOPV"};
  std::set<std::string> listed;
  for (const char* name : {"ETFPR", "ETFPRAVG", "ETFNET", "IOPV"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(lib.IsConfiguredIndice(name));
    EXPECT_TRUE(lib.HasCalcUnits(name));
    const IndiceDesc& desc = lib.FindIndice(name);
    EXPECT_EQ(desc.type, 7);
    EXPECT_EQ(desc.dataTypes, (std::vector<int32_t>{1})) << "the time trend";
    listed.insert(desc.calcUnits.begin(), desc.calcUnits.end());
  }
  EXPECT_EQ(listed, units);
  for (const std::string& unit : units) {
    SCOPED_TRACE(unit);
    CalcOutput calc;
    EXPECT_EQ(lib.GetCalcOutput(unit, calc), 1);
    EXPECT_EQ(calc.calcType, 0) << "computed in code";
    ASSERT_EQ(lib.userOutputs.count(unit), 1u);
    const UserOutput& out = lib.userOutputs.at(unit);
    EXPECT_NE(out.indiExp.find("name="), std::string::npos);
    ASSERT_EQ(out.reqs.size(), 1u);
    EXPECT_EQ(out.reqs[0].find("service=did&did=1001"), 0u) << out.reqs[0];
    EXPECT_NE(out.reqs[0].find("{obj}"), std::string::npos);
  }
  EXPECT_EQ(lib.userOutputs.at("ETFPURCHASE").indiExp, "name=申购;color=0x000000FF;type=1;attrib=0;")
      << "read as UTF-8, held as GBK";
  const IndiceDesc& sg = lib.FindIndice("ETFSGSH");
  EXPECT_EQ(sg.dids, (std::vector<int32_t>{100130}));
  ASSERT_EQ(sg.outputs.size(), 2u);
  EXPECT_EQ(sg.outputs[1].name, "赎回");
  EXPECT_EQ(sg.outputs[1].calcName, "ETFREDEEM");

  EXPECT_EQ(lib.freqGroups.at("常用指标").indis, (std::vector<std::string>{"MA", "VOL", "MACD"}));
  EXPECT_EQ(lib.freqGroups.at("常用指标").type, "0");
  EXPECT_EQ(lib.GetTemplates().at("常用").tptFiles, (std::vector<std::string>{"均线", "成交量"}));

  ASSERT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  std::set<gdi::COLORREF> colors;
  for (int line = 0; line < 16; ++line) colors.insert(GetIndiceColor(line));
  EXPECT_EQ(colors.size(), 16u) << "sixteen distinct line colours";
  EXPECT_EQ(colors.count(qor_skin::QorStyleMgr::GetInstance()->GetColor("NO_SUCH_COLOUR")), 0u)
      << "none of them the default colour";
}

}  // namespace
