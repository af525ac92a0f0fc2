/*
 * Turns an error code and its texts into a message with line and code in front, keeps the last one
 * and sends it to the client. A caller picks the entry with ErrorEntryOf and passes it to Report
 * on the one shared Errors object. Code, line and message are guarded by lock_, and Report must
 * set the first two before FormatMessage, which reads them.
 */
#include "script/v1/errors/errors.h"

#include <cstdarg>

#include "base/log/wide_format.h"
#include "script/calc/client.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

namespace {

// clang-format off
const ErrorEntry kTable[] = {
    {u"字符串引号'不匹配", 0x0F01},
    {u"未知语法错误", 0x1101},
    {u"缺少\"%s\"在\"%s\"前", 0x1102},
    {u"错误的标识符\"%s\", 应为\"%s\"", 0x1103},
    {u"多余的标识符\"%s\"", 0x1104},
    {u"编译公式失败:\r\n%s", 0x1201},
    {u"无法找到%s的定义,可能是函数、指标或快捷指令", 0x2101},
    {u"%s缺少返回值,不能作为表达式", 0x2102},
    {u"%s的指定返回值%s不存在", 0x2103},
    {u"%s参数不匹配", 0x2104},
    {u"%s传入参数过多", 0x2105},
    {u"%s不接受输入参数", 0x2106},
    {u"指标%s重定义", 0x2107},
    {u"%s不支持此参数风格", 0x2108},
    {u"符号%s重定义,无法自动判别类型,可能是函数、指标或快捷指令", 0x2109},
    {u"指标变量%s不能参与计算", 0x210A},
    {u"存在变量与指标名%s相同", 0x210C},
    {u"变参函数%s不支持此参数风格", 0x210D},
    {u"非数值类型%s无法进行四则运算", 0x2301},
    {u"非数值类型%s无法进行逻辑运算", 0x2302},
    {u"非变量类型%s无法进行矩阵运算", 0x2303},
    {u"运行时错误, %s", 0x3101},
    {u"函数%s::%s运行时错误, %s", 0x3102},
    {u"快捷指令%s调用失败", 0x3103},
    {u"未知错误", 0xFFFF},
};
// clang-format on

constexpr size_t kTableSize = sizeof kTable / sizeof kTable[0];
// Bounds the line and code part only; the body is measured and may be of any length.
constexpr size_t kPrefixUnits = 100;

size_t Format(char16_t* out, size_t cap, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t n = qor_base::FormatWide(out, cap, format, args);
  va_end(args);
  return n;
}

// Made while the library loads, before any second thread can report.
const bool g_made = (Errors::Instance(), true);

}  // namespace

const ErrorEntry* ErrorTable(size_t* count) {
  *count = kTableSize;
  return kTable;
}

const ErrorEntry& ErrorEntryOf(uint16_t code) {
  for (const ErrorEntry& entry : kTable) {
    if (entry.code == code) return entry;
  }
  // An unknown code falls back to the last row, so the 0xFFFF entry has to stay at the end of the
  // table.
  return kTable[kTableSize - 1];
}

Errors& Errors::Instance() {
  // Never destroyed: a late worker may still report while the process ends.
  static Errors* const instance = new Errors;
  return *instance;
}

Errors::Errors() = default;
Errors::~Errors() = default;

std::u16string Errors::FormatMessage(const char16_t* format, va_list args) const {
  char16_t prefix[kPrefixUnits];
  size_t n = Format(prefix, kPrefixUnits, u"行%u, ", line_);
  // The returned length may exceed the room, so it is cut back to the terminator's place; the room
  // left for the next part is then at least 1.
  if (n >= kPrefixUnits) n = kPrefixUnits - 1;
  n += code_ == 0xFFFF
           ? Format(prefix + n, kPrefixUnits - n, u"未知错误: ")
           : Format(prefix + n, kPrefixUnits - n, u"错误%02X: ", static_cast<unsigned>(code_));
  if (n >= kPrefixUnits) n = kPrefixUnits - 1;
  va_list measure;
  // Measuring uses up a va_list, and args is needed again for the real pass.
  va_copy(measure, args);
  const size_t body = qor_base::FormatWide(nullptr, 0, format, measure);
  va_end(measure);
  // One unit more for the terminator, which the resize below drops. For "行1, 错误2105: Strcmp传入参数过多"
  // prefix and body have 12 units each: 25 are allocated and 24 returned.
  std::u16string message(n + body + 1, u'\0');
  message.replace(0, n, prefix, n);
  qor_base::FormatWide(&message[n], body + 1, format, args);
  message.resize(n + body);
  return message;
}

// The texts after line must match the entry's format in number and order, as null-terminated
// UTF-16; the compiler cannot check this.
size_t Errors::Report(const ErrorEntry& entry, qor_script::IClient* client, unsigned task_id,
                      unsigned line, ...) {
  std::u16string message;
  {
    std::lock_guard<std::mutex> hold(lock_);
    code_ = entry.code;
    line_ = line;
    va_list args;
    va_start(args, line);
    message_ = FormatMessage(entry.format, args);
    va_end(args);
    // Copied so that the client is called without the lock: a client that asks for LastMessage
    // from Output would otherwise block on it.
    message = message_;
  }
  if (client && !message.empty()) {
    const UtfToAnsi text(message);
    client->Output(task_id, text, -1, -1);
  }
  // Counts UTF-16 units, not the converted bytes, and is the same without a client.
  return message.size();
}

// Returns a copy made under the lock. LastLine and LastCode lock separately, so with other threads
// reporting, the three may describe different errors.
std::u16string Errors::LastMessage() const {
  std::lock_guard<std::mutex> hold(lock_);
  return message_;
}

unsigned Errors::LastLine() const {
  std::lock_guard<std::mutex> hold(lock_);
  return line_;
}

uint16_t Errors::LastCode() const {
  std::lock_guard<std::mutex> hold(lock_);
  return code_;
}

}  // namespace qor_script_v1
