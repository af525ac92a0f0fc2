// The run-time errors of the first script language, thrown by value and
// caught by reference in Runtime::Run, which reports them and ends the run:
//   EnvRuntimeError  a Value or matrix conversion that does not apply, the
//                    stack limit, integer division by zero or overflow, a
//                    cancelled run: reported as "运行时错误, <message>";
//   APIRuntimeError  a built-in that fails; the CallAPI instruction fills in
//                    the built-in's domain and name on the way out: reported
//                    as "函数<domain>::<name>运行时错误, <message>".
// Texts are UTF-16.
#pragma once

#include <string>
#include <utility>

#include "qor_script_export.h"

namespace qor_script_v1 {

class QOR_SCRIPT_API EnvRuntimeError {
 public:
  explicit EnvRuntimeError(std::u16string message) : message_(std::move(message)) {}
  const std::u16string& Message() const { return message_; }

 private:
  std::u16string message_;
};

class QOR_SCRIPT_API APIRuntimeError {
 public:
  explicit APIRuntimeError(std::u16string message) : message_(std::move(message)) {}
  explicit APIRuntimeError(const char16_t* message) : message_(message ? message : u"") {}

  const std::u16string& Message() const { return message_; }
  const std::u16string& Domain() const { return domain_; }
  const std::u16string& Name() const { return name_; }
  void SetDomain(std::u16string domain) { domain_ = std::move(domain); }
  void SetName(std::u16string name) { name_ = std::move(name); }

 private:
  std::u16string message_;
  std::u16string domain_;
  std::u16string name_;
};

}  // namespace qor_script_v1
