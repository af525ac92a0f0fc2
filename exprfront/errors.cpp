/*
 * Turns an error id and its printf-style arguments into one line of text and hands it to the
 * caller's IErrorOutput. ReportError takes the numeric code and the message format from the row
 * that ErrorRow gives for the id, puts the source range and code in front, and formats the
 * arguments behind them. The table is constant and the text is built locally, so a report leaves
 * no state here.
 */
#include "exprfront/errors_internal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace exprfront {

// The codes have gaps, as from 0x0201 to 0x0203, so a row's position is not its code. Each
// conversion in the texts is %s, so callers must pass C strings, as many as the row has: two for
// 0x1002, none for 0x0002. A missing row would leave a zeroed entry at the end without a compile
// error.
const ErrorEntry kErrorTable[static_cast<int>(ErrorId::Count)] = {
    {0x0001, "语法错误: \"%s\""},
    {0x0002, "舍弃符号"},
    {0x0003, "内部堆栈溢出"},
    {0x0101, "变量名长度不能超过15字节"},
    {0x0102, "注释没有配对的'}'"},
    {0x0103, "非法字符%s"},
    {0x0104, "缓冲区溢出"},
    {0x0105, "%s是保留字，不能作为变量名"},
    {0x0106, "数字、字符串不能作为变量名"},
    {0x0107, "字符串引号'不匹配"},
    {0x0201, "参数定义不能超过4个设定数值"},
    {0x0203, "参数数量超过16个"},
    {0x0204, "参数：%s最大最小值设置错误"},
    {0x0205, "数组成员数量不能超过65535"},
    {0x0206, "数组成员数量为0"},
    {0x0207, "数组 %s 下标越界"},
    {0x0208, "变量 %s 不是数组"},
    {0x0209, "变量 %s 是数组"},
    {0x020a, "操作数不能为字符串"},
    {0x020b, "操作数必须为字符串变量"},
    {0x020c, "变量类型不匹配"},
    {0x020d, "输出表达式不能超过32个"},
    {0x020e, "函数%s不返回一个数值，不能用于赋值"},
    {0x020f, "函数参数数量不能超过32个"},
    {0x0210, "函数 %s 调用参数数量不正确"},
    {0x0211, "参数类型错误: %s"},
    {0x0212, "只有附图指标可以指定坐标位置"},
    {0x0213, "坐标位置做多只能设定7个"},
    {0x0214, "坐标位置需要按照由小到大设定"},
    {0x0301, "语句%s前缺少右括号')'"},
    {0x0302, "语句%s前缺少分号';'"},
    {0x0303, "\"%s\"后需要书写冒号\":\""},
    {0x0304, "变量%s未指定类型"},
    {0x0305, "重复定义变量 %s"},
    {0x0306, "未定义的变量 %s"},
    {0x0307, "没有END与BEGIN配对"},
    {0x0308, "循环中不能有输出语句"},
    {0x0401, "颜色修饰符过多"},
    {0x0402, "线宽修饰符过多"},
    {0x0403, "输出层修饰符过多"},
    {0x0404, "线型修饰符过多"},
    {0x0405, "数值显示精度修饰符过多"},
    {0x0406, "介入点描述过多"},
    {0x0407, "输出名称重复定义"},
    {0x0408, "非法修饰符"},
    {0x0409, "引用股票不能带参数"},
    {0x040a, "至少应当有一个输出语句"},
    {0x040b, "输出名称 %s 重复定义"},
    {0x040c, "DATA2不允许使用基本行情函数外的函数"},
    {0x040d, "BREAK语句只能放在循环中"},
    {0x0501, "可能误将赋值符号':='写成比较符号'='"},
    {0x0502, "条件选股只能有一条输出语句"},
    {0x0503, "宏定义参数语法错误"},
    {0x0504, "宏定义错误"},
    {0x0505, "宏参数数量错误"},
    {0x0506, "宏展开错误"},
    {0x0507, "宏嵌套不能超过10层"},
    {0x0508, "只有新交易系统才能使用交易变量"},
    {0x0601, "绘图函数%s只能放在技术指标中"},
    {0x0602, "输出移动修饰符过多"},
    {0x0603, "循环中不能有交易语句"},
    {0x0606, "只有交易系统公式才能使用交易函数"},
    {0x0701, "PERCENTBAR不能指定输出线型"},
    {0x0801, "重复定义宏%s"},
    {0x1001, "%s"},
    {0x1002, "调用类%s的%s方法返回错误"},
    {0xffff, "未知错误"},
};

void ReportError(IErrorOutput* output, const Location* location, ErrorId id, ...) {
  // Without a receiver the report is dropped before any formatting.
  if (!output) return;
  const ErrorEntry& entry = ErrorRow(id);
  int firstLine = -1, firstColumn = -1, endLine = -1, endColumn = -1;
  if (location) {
    firstLine = location->begin.line;
    firstColumn = location->begin.column;
    endLine = location->end.line;
    endColumn = location->end.column;
  }
  char prefix[80];
  // A range from 2,5 to 2,9 with code 0x0306 gives "2,5 - 2,9 : 0306 :", and the message follows
  // without a space. Even the longest int values fit in 80 bytes.
  std::snprintf(prefix, sizeof prefix, "%d,%d - %d,%d : %04x :", firstLine, firstColumn, endLine,
                endColumn, static_cast<unsigned>(entry.code));
  std::string text = prefix;

  // Measured with one copy of the arguments, written with the other.
  va_list args, measure;
  va_start(args, id);
  // The measuring call consumes its argument list, so the second pass needs its own.
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, entry.text, measure);
  va_end(measure);
  // A formatting failure returns a negative length, and the report then goes out with the prefix
  // alone.
  if (length > 0) {
    size_t start = text.size();
    // One byte more than the message, because vsnprintf also writes a terminator; the last resize
    // cuts it off again.
    text.resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(&text[start], static_cast<size_t>(length) + 1, entry.text, args);
    text.resize(start + static_cast<size_t>(length));
  }
  va_end(args);
  output->OnError(text.c_str(), entry.code, firstLine, firstColumn);
}

}  // namespace exprfront
