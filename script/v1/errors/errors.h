// The numbered messages of the first script language and their reporter.
//
// Every error a compile or a run reports is one ErrorEntry of the table
// below (a UTF-16 format whose "%s" take UTF-16 texts, and its code), sent
// by the process-wide Errors object as one message that begins with its
// line and its number:
//   "行<line>, 错误<code>: <filled format>"   (code in upper-case hex, at
//                                             least two digits: "F01", "3101")
//   "行<line>, 未知错误: 未知错误"              (code 0xFFFF)
// and delivered to the task's client as IClient::Output(task id, GBK text,
// -1, -1): the line travels in the text.
//
// The table, in code order (the raising Parts name the arguments):
//   0x0F01 字符串引号'不匹配                0x2105 %s传入参数过多
//   0x1101 未知语法错误                    0x2106 %s不接受输入参数
//   0x1102 缺少"%s"在"%s"前               0x2107 指标%s重定义
//   0x1103 错误的标识符"%s", 应为"%s"       0x2108 %s不支持此参数风格
//   0x1104 多余的标识符"%s"                0x2109 符号%s重定义,无法自动判别类型,...
//   0x1201 编译公式失败:\r\n%s             0x210A 指标变量%s不能参与计算
//   0x2101 无法找到%s的定义,可能是...       0x210C 存在变量与指标名%s相同
//   0x2102 %s缺少返回值,不能作为表达式       0x210D 变参函数%s不支持此参数风格
//   0x2103 %s的指定返回值%s不存在           0x2301..0x2303 非数值/非变量类型%s...
//   0x2104 %s参数不匹配                    0x3101 运行时错误, %s
//   0x3102 函数%s::%s运行时错误, %s        0x3103 快捷指令%s调用失败
//   0xFFFF 未知错误
//
// Threads: Report may be called from any thread at once. Its lock covers the
// formatting and the stored last report, so the stored message, line and
// code always belong to one report; the delivery to the client happens after
// the lock is released (a client may wait for the UI thread, which may be
// reporting too), each client receiving its own whole message. Errors is made
// when the library loads and lives until the process ends.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "qor_script_export.h"

namespace qor_script {
class IClient;
}

namespace qor_script_v1 {

struct ErrorEntry {
  const char16_t* format;
  uint16_t code;
};

// The table in code order, and its size.
QOR_SCRIPT_API const ErrorEntry* ErrorTable(size_t* count);
// The entry of a code; the 0xFFFF entry for a code the table lacks.
QOR_SCRIPT_API const ErrorEntry& ErrorEntryOf(uint16_t code);

class QOR_SCRIPT_API Errors {
 public:
  static Errors& Instance();
  virtual ~Errors();
  Errors(const Errors&) = delete;
  Errors& operator=(const Errors&) = delete;

  // Formats entry with the UTF-16 texts that follow (one per "%s"), stores
  // the message with its line and code, sends it to client when there is
  // one, and returns its length in UTF-16 units. Throws only
  // std::bad_alloc.
  size_t Report(const ErrorEntry& entry, qor_script::IClient* client, unsigned task_id, unsigned line,
                ...);

  // The last report's message, line and code.
  std::u16string LastMessage() const;
  unsigned LastLine() const;
  uint16_t LastCode() const;

 private:
  Errors();
  // The prefix of the stored code and line, then format filled.
  std::u16string FormatMessage(const char16_t* format, va_list args) const;

  std::u16string message_;
  unsigned line_ = 0;
  uint16_t code_ = 0;
  mutable std::mutex lock_;
};

}  // namespace qor_script_v1
