// Every catalogue record of the built-ins in the real libqor_formula.so, as
// generated code and the translator read them: the parameters' names, type
// codes and descriptions of each, against the tables of the built-in families
// (written out here), and no record of ours that the tables leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formula/runtime/formula_manager.h"

namespace {

// One expected parameter, in the field order that the initialisers of the table rely on: name,
// type code, description. Swapping the two strings would still compile, and every entry with a
// parameter would then fail.
struct Param {
  const char* name;
  // The code is written as a plain number and not through the library's enumeration, so
  // renumbering the enumeration shows up here as a failure instead of moving both sides together.
  int32_t type;
  // Compared with the record's text, so it has to be stored in the same encoding as the library's
  // descriptions; most of them are not ASCII.
  const char* description;
};
// One expected built-in. Both tests use the table, the first for the parameters and the second for
// the names alone.
struct Record {
  const char* name;
  // In the order in which a formula passes them, since the comparison goes by index. An empty list
  // states that the built-in takes no parameters, and this is checked too: a record with one would
  // fail on the count.
  std::vector<Param> params;
};

// clang-format off
const Record kRecords[] = {
    {"CAPITAL", {}},
    {"CATEGORY", {}},
    {"CURRENTDATE", {}},
    {"CURRENTTIME", {}},
    {"DATATYPE", {}},
    {"ENTERPOOLPARAM", {}},
    {"ENTERPOOLPRICE", {{"state", 3, "股票池状态"}}},
    {"ISSUEDATE", {}},
    {"PRECISION", {}},
    {"MINDIFF", {}},
    {"PRODUCTID", {}},
    {"TYPE", {}},
    {"VOLUNIT", {}},
    {"DYNAINFO", {{"flag", 3, "将要获取的动态行情的类型"}}},
    {"FINANCE2", {{"flag", 3, "将要获取的财务数据的类型"}}},
    {"COVAR", {{"in_block_X", 3, "左数据块"}, {"in_block_Y", 3, "右数据块"}, {"cycle", 3, "周期数"}}},
    {"RELATE", {{"in_block_X", 3, "左数据块"}, {"in_block_Y", 3, "右数据块"}, {"cycle", 3, "周期数"}}},
    {"BETA2", {{"in_block_X", 3, "左数据块"}, {"in_block_Y", 3, "右数据块"}, {"cycle", 3, "周期数"}}},
    {"BETA", {{"cycle", 3, "周期数"}}},
    {"BETAUP", {{"cycle", 3, "周期数"}}},
    {"BETADOWN", {{"cycle", 3, "周期数"}}},
    {"REQDATA", {{"type", 2, "数据类型"}}},
    {"OPEN", {}},
    {"O", {}},
    {"CLOSE", {}},
    {"C", {}},
    {"LOW", {}},
    {"L", {}},
    {"HIGH", {}},
    {"H", {}},
    {"VOL", {}},
    {"V", {}},
    {"AMOUNT", {}},
    {"ADVANCE", {}},
    {"DECLINE", {}},
    {"TICKCOUNT", {}},
    {"ZBS", {}},
    {"BARSTATUS", {}},
    {"ISDOWN", {}},
    {"ISEQUAL", {}},
    {"ISUP", {}},
    {"INDEXO", {}},
    {"INDEXC", {}},
    {"INDEXH", {}},
    {"INDEXL", {}},
    {"INDEXV", {}},
    {"INDEXA", {}},
    {"INDEXADV", {}},
    {"INDEXDEC", {}},
    {"BUYVOL", {}},
    {"ISBUYORDER", {}},
    {"SELLVOL", {}},
    {"AVGORDERSIZE", {{"N", 0, "1:买入,2:卖出"}}},
    {"NEWORDER", {{"N", 0, "1:买入,2:卖出"}}},
    {"WIDTHDRAWORDER", {{"N", 0, "1:买入,2:卖出"}}},
    {"SAR", {{"N", 3, "常量，计算周期数"}, {"S", 3, "常量，计算步长，单位为％"}, {"M", 3, "常量，极限值，单位为％"}}},
    {"SARTURN", {{"N", 3, "常量，计算周期数"}, {"S", 3, "常量，计算步长，单位为％"}, {"M", 3, "常量，极限值，单位为％"}}},
    {"ZIG", {{"K", 3, "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价,4:低点采用最低价、高点采用最高价"}, {"N", 3, "常量，转向阈值，单位为％"}, {"ABS", 3, "若ABS为0或省略，则表示相对ZIG转向，否则为绝对ZIG转向"}}},
    {"FLATZIG", {{"K", 3, "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价,4:低点采用最低价、高点采用最高价"}, {"N", 3, "常量，转向阈值，单位为％"}, {"ABS", 3, "若ABS为0或省略，则表示相对ZIG转向，否则为绝对ZIG转向"}}},
    {"PEAK", {{"K", 3, "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价"}, {"N", 3, "常量，转向阈值，单位为％"}, {"M", 3, "常量，波峰位置，M 必须大于等于1"}, {"ABS", 3, "若ABS为0或省略，则表示相对ZIG转向，否则为绝对ZIG转向"}}},
    {"PEAKBARS", {{"K", 3, "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价"}, {"N", 3, "常量，转向阈值，单位为％"}, {"M", 3, "常量，波峰位置，M 必须大于等于1"}, {"ABS", 3, "若ABS为0或省略，则表示相对ZIG转向，否则为绝对ZIG转向"}}},
    {"TROUGH", {{"K", 3, "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价"}, {"N", 3, "常量，转向阈值，单位为％"}, {"M", 3, "常量，波峰位置，M 必须大于等于1"}, {"ABS", 3, "若ABS为0或省略，则表示相对ZIG转向，否则为绝对ZIG转向"}}},
    {"TROUGHBARS", {{"K", 3, "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价"}, {"N", 3, "常量，转向阈值，单位为％"}, {"M", 3, "常量，波峰位置，M 必须大于等于1"}, {"ABS", 3, "若ABS为0或省略，则表示相对ZIG转向，否则为绝对ZIG转向"}}},
    {"MAXCYC", {}},
    {"CYW", {}},
    {"LFS", {}},
    {"CYC", {{"N", 3, "常量，计算周期数"}}},
    {"PVI", {}},
    {"NVI", {}},
    {"ZLSHORT", {}},
    {"QIAN", {}},
    {"LON", {}},
    {"SHO", {}},
    {"KVTR", {{"block", 3, "输入数据块"}}},
    {"ALLASKVOL", {}},
    {"ALLBIDVOL", {}},
    {"AVGASKPRICE", {}},
    {"AVGBIDPRICE", {}},
    {"ASKPRICE", {{"ntick", 3, "委托"}}},
    {"BIDPRICE", {{"ntick", 3, "委托"}}},
    {"DIVIDEND", {{"cycle", 3, "派息"}}},
    {"DIVIDBARS", {{"cycle", 3, "派息到现在的周期数"}}},
    {"SPLIT", {{"cycle", 3, "除权比例"}}},
    {"SPLITBARS", {{"cycle", 3, "除权到现在的周期数"}}},
    {"GT", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"LT", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"GTEQ", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"LTEQ", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"EQ", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"NEQ", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"AND", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"OR", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"PLUS", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"MINUS", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"MUL", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"DIV", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"MOD", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"POW", {{"left", 4, "左操作数"}, {"right", 4, "右操作数"}}},
    {"MAX", {{"P1", 4, "参数1"}, {"P2", 4, "参数2"}, {"P3", 4, "参数3"}, {"P4", 4, "参数4"}, {"P5", 4, "参数5"}, {"P6", 4, "参数6"}, {"P7", 4, "参数7"}, {"P8", 4, "参数8"}, {"P9", 4, "参数9"}, {"P10", 4, "参数10"}, {"P11", 4, "参数11"}, {"P12", 4, "参数12"}, {"P13", 4, "参数13"}, {"P14", 4, "参数14"}, {"P15", 4, "参数15"}, {"P16", 4, "参数16"}}},
    {"MIN", {{"P1", 4, "参数1"}, {"P2", 4, "参数2"}, {"P3", 4, "参数3"}, {"P4", 4, "参数4"}, {"P5", 4, "参数5"}, {"P6", 4, "参数6"}, {"P7", 4, "参数7"}, {"P8", 4, "参数8"}, {"P9", 4, "参数9"}, {"P10", 4, "参数10"}, {"P11", 4, "参数11"}, {"P12", 4, "参数12"}, {"P13", 4, "参数13"}, {"P14", 4, "参数14"}, {"P15", 4, "参数15"}, {"P16", 4, "参数16"}}},
    {"CROSS", {{"left", 3, "公式左参数"}, {"right", 3, "公式右参数"}}},
    {"BETWEEN", {{"A_block", 3, "公式参数1"}, {"B_block", 3, "公式参数2"}, {"C_block", 3, "公式参数3"}}},
    {"RANGE", {{"A_block", 3, "公式参数1"}, {"B_block", 3, "公式参数2"}, {"C_block", 3, "公式参数3"}}},
    {"IF", {{"X_block", 3, "公式参数1"}, {"A_block", 3, "公式参数2"}, {"B_block", 3, "公式参数3"}}},
    {"LONGCROSS", {{"A_block", 3, "公式参数1"}, {"B_block", 3, "公式参数2"}, {"N_block", 3, "公式参数3"}}},
    {"IFS", {{"X_block", 3, "公式参数1"}, {"A_str", 2, "公式参数2"}, {"B_str", 2, "公式参数3"}}},
    {"MA", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"SUM", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"COUNT", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"REF", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"HHV", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"LLV", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"EMA", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"SMA", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}, {"weight", 4, "权重"}}},
    {"BARSCOUNT", {{"block", 4, "数据块"}}},
    {"BACKSET", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"ALL", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"ANY", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"HHVBARS", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"LLVBARS", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"WMA", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"DMA", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"MEMA", {{"block", 4, "数据块"}, {"cycle", 4, "周期数"}}},
    {"LAST", {{"block", 4, "数据块"}}},
    {"BARSLAST", {{"block", 3, "数据块"}}},
    {"BARSSINCE", {{"block", 3, "数据块"}}},
    {"FILTER", {{"block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"SUMBARS", {{"X_block", 3, "数据块"}, {"A_block", 3, "数据块"}}},
    {"TIMEYMD", {{"date", 3, "日期"}, {"strparam", 2, "类型"}}},
    {"AllocMem", {{"count", 0, "内存块数量"}}},
    {"AllocMemWithInit", {{"count", 0, "内存块数量"}, {"value", 1, "初始值"}}},
    {"CloneMem", {{"count", 4, "内存块"}}},
    {"FillMem", {{"data", 3, "需要填充的内存块"}, {"value", 1, "初始值"}}},
    {"FreeMem", {{"ptr", 3, "需要释放的内存块"}}},
    {"TIME", {}},
    {"DATE", {}},
    {"YEAR", {}},
    {"MONTH", {}},
    {"DAY", {}},
    {"HOUR", {}},
    {"MINUTE", {}},
    {"WEEKDAY", {}},
    {"TIME0", {}},
    {"DAYS1970", {}},
    {"DATETOD1970", {{"date", 3, "日期"}}},
    {"D1970TODATE", {{"days", 3, "天数"}}},
    {"T0TOTIME", {{"seconds", 3, "秒数"}}},
    {"TIMETOT0", {{"time", 3, "时间"}}},
    {"BARPOS", {}},
    {"LDAY", {}},
    {"LMONTH", {}},
    {"LYEAR", {}},
    {"DRAWTEXT", {{"condition", 4, "条件"}, {"price", 4, "价格"}, {"text", 2, "文字"}, {"offset", 4, "垂直偏移"}}},
    {"DRAWMOVETEXT", {{"condition", 4, "条件"}, {"text", 2, "文字"}}},
    {"STICKLINE", {{"condition", 4, "条件"}, {"price1", 4, "价格1"}, {"price2", 4, "价格2"}, {"width", 4, "柱线宽度"}, {"attribute", 4, "柱线属性"}}},
    {"DRAWLINE", {{"condition1", 4, "条件1"}, {"price1", 4, "价格1"}, {"condition2", 4, "条件2"}, {"price2", 4, "价格2"}, {"expand", 4, "延长类型"}}},
    {"DRAWRECTABS", {{"left", 4, "左坐标"}, {"top", 4, "上坐标"}, {"right", 4, "右坐标"}, {"bottom", 4, "下坐标"}, {"color", 4, "填充颜色"}}},
    {"DRAWRECTREL", {{"left", 4, "左坐标"}, {"top", 4, "上坐标"}, {"right", 4, "右坐标"}, {"bottom", 4, "下坐标"}, {"color", 4, "填充颜色"}}},
    {"DRAWGBK", {{"condition", 4, "绘制条件"}, {"color", 2, "填充颜色"}}},
    {"STD", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"STDP", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"STDDEV", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"VAR", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"VARP", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"AVEDEV", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"DEVSQ", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"FORCAST", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
    {"SLOPE", {{"in_block", 3, "数据块"}, {"cycle", 3, "周期数"}}},
};
// clang-format on

// The unary built-ins, whose records the tables above do not give.
const char* const kUnary[] = {"ASSIGN",  "INC",     "DEC",     "CEILING", "FLOOR", "FRACPART",
                              "INTPART", "PERCENT", "REVERSE", "SGN",     "SQRT",  "EXP",
                              "ABS",     "SIN",     "COS",     "ACOS",    "ASIN",  "TAN",
                              "ATAN",    "LN",      "LOG",     "NOT"};

// Goes from the table to the library: each name written out above must have a record, and its
// parameters must agree one by one. A record missing from the table is not noticed here; the next
// test goes the other way.
TEST(CatalogueRecords, EveryParameterHasItsNameTypeAndDescription) {
  qor_formula::FormulaManager* manager = qor_formula::FormulaManager::GetInstance();
  for (const Record& want : kRecords) {
    // Adds the built-in's name to the failures inside the loop, whose own messages give no more
    // than the parameter's index.
    SCOPED_TRACE(want.name);
    // Looked up by name and not by position, so the order of the table does not have to follow the
    // order of registration.
    const qor_formula::FormulaAPIInfo* record = manager->GetInfo(want.name);
    // This has to be fatal because the lines below read through the pointer. It also ends the
    // whole test, so after a missing record the later entries of the table are not examined in
    // that run.
    ASSERT_NE(record, nullptr);
    // Not fatal, unlike the check before it: a wrong count is reported and the parameters that
    // both sides have are still compared.
    EXPECT_EQ(record->params.size(), want.params.size());
    // The shorter list sets the limit, so neither vector is read past its end. With three
    // parameters wanted and two present, the count fails above and indexes 0 and 1 are compared
    // here.
    for (size_t k = 0; k < std::min(want.params.size(), record->params.size()); ++k) {
      EXPECT_EQ(record->params[k].name, want.params[k].name) << k;
      // A changed code matters beyond this table: the tests that call the built-ins choose each
      // argument by its parameter's type, a text, a number or a block.
      EXPECT_EQ(record->params[k].type, want.params[k].type) << k;
      EXPECT_EQ(record->params[k].description, want.params[k].description) << k;
    }
  }
}

// Goes from the library to the tables, so together with the test above it ties the two sets of
// names. A new built-in fails here until it is added to kRecords with its parameters or, for a
// unary one, to kUnary.
TEST(CatalogueRecords, NoRecordOfTheLibraryIsLeftOut) {
  // The unary names serve only to let their records pass in this test; no parameter of theirs is
  // compared.
  std::set<std::string> known(std::begin(kUnary), std::end(kUnary));
  // A set, so that a name written in both tables, or twice in one, does no harm: it is simply held
  // once.
  for (const Record& want : kRecords) known.insert(want.name);
  for (const qor_formula::FormulaAPIInfo* record :
       qor_formula::FormulaManager::GetInstance()->Records()) {
    // The manager can hold records of other libraries as well, for which these tables make no
    // claim, so they are passed over.
    if (record->library == "qor_formula") {
      // The failure names the record that lacks an entry, and the loop goes on, so one run lists
      // all such names.
      EXPECT_TRUE(known.count(record->name)) << record->name;
    }
  }
}

}  // namespace
