// The numbered messages: their layout, their delivery to the client in GBK,
// and the table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/v1/errors/errors.h"
#include "v1_support.h"

namespace qor_script_v1_test {
namespace {

using qor_script_v1::ErrorEntryOf;
using qor_script_v1::Errors;

// Checks the shared Errors instance: Report fills a table entry's format with a line number and up
// to three texts, keeps the result for the Last getters, and sends it to the client as GBK.
// RecordingClient turns the delivery into a notice, so one literal checks both the sent and the
// kept form. Each Report overwrites what the getters return, so they are read straight after it.
TEST(Errors, MessagesBeginWithTheirLineAndNumber) {
  struct Case {
    uint16_t code;
    unsigned line;
    const char16_t* a;
    const char16_t* b;
    const char16_t* c;
    const char* expected;
  };
  // The code is printed in hex without leading zeros, so 0x0F01 becomes F01, while 0xFFFF prints
  // no number at all.
  const Case kCases[] = {
      {0x3101, 12, u"栈溢出", nullptr, nullptr, "行12, 错误3101: 运行时错误, 栈溢出"},
      {0x3101, 7, u"无法转换为int类型", nullptr, nullptr, "行7, 错误3101: 运行时错误, 无法转换为int类型"},
      {0xFFFF, 3, nullptr, nullptr, nullptr, "行3, 未知错误: 未知错误"},
      {0x0F01, 2, nullptr, nullptr, nullptr, "行2, 错误F01: 字符串引号'不匹配"},
      {0x1201, 4, u"缺少参数", nullptr, nullptr, "行4, 错误1201: 编译公式失败:\r\n缺少参数"},
      {0x1102, 2, u";", u"y", nullptr, "行2, 错误1102: 缺少\";\"在\"y\"前"},
      {0x3102, 5, u"system", u"comparematrix", u"比较的Matrix列数不同",
       "行5, 错误3102: 函数system::comparematrix运行时错误, 比较的Matrix列数不同"},
      {0x2101, 1, u"foo::Print", nullptr, nullptr,
       "行1, 错误2101: 无法找到foo::Print的定义,可能是函数、指标或快捷指令"},
  };
  for (const Case& c : kCases) {
    RecordingClient client;
    const size_t length =
        Errors::Instance().Report(ErrorEntryOf(c.code), &client, 9, c.line, c.a, c.b, c.c);
    EXPECT_EQ(client.Notices(), std::vector<std::string>{std::string("output:") + c.expected});
    EXPECT_EQ(Narrow(Errors::Instance().LastMessage()), c.expected);
    // The length counts UTF-16 units, not the bytes sent: 行 is one unit but two GBK bytes.
    EXPECT_EQ(length, Errors::Instance().LastMessage().size());
    EXPECT_EQ(Errors::Instance().LastLine(), c.line);
    EXPECT_EQ(Errors::Instance().LastCode(), c.code);
  }
}

TEST(Errors, ANullClientOnlySkipsTheDelivery) {
  // The reported line, 8, occurs in no other report here, so a message left by an earlier test
  // could not pass.
  Errors::Instance().Report(ErrorEntryOf(0x3101), nullptr, 1, 8, u"x");
  EXPECT_EQ(Narrow(Errors::Instance().LastMessage()), "行8, 错误3101: 运行时错误, x");
}

TEST(Errors, TheTableInCodeOrder) {
  size_t count = 0;
  const qor_script_v1::ErrorEntry* table = qor_script_v1::ErrorTable(&count);
  ASSERT_EQ(count, 25u);
  std::set<uint16_t> codes;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      // Strictly less, so a duplicate code fails as well as a misplaced one.
      EXPECT_LT(table[i - 1].code, table[i].code);
    }
    codes.insert(table[i].code);
  }
  EXPECT_EQ(codes.count(0x210B), 0u);
  // The lookup falls back to the 0xFFFF entry, so its result can be used without a null check.
  EXPECT_EQ(ErrorEntryOf(0x210B).code, 0xFFFF) << "a code without an entry";
  EXPECT_EQ(Narrow(ErrorEntryOf(0x2303).format), "非变量类型%s无法进行矩阵运算");
}

}  // namespace
}  // namespace qor_script_v1_test
