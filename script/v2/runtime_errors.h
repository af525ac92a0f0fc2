// The run-time errors of the second script language, each one GBK message:
// APIRuntimeError when a built-in function fails (a bad argument, a matrix
// too large), CmdRuntimeError when a call of the run's object fails (no
// object, the method refused or not run). Conversions of Values fail with
// qor_core's cmd_system::RuntimeError. The runtime catches all three: the
// run fails and its client gets one report with the line and column of the
// failing step. Thrown by value, caught by reference.
#pragma once

#include <string>
#include <utility>

#include "qor_script_export.h"

namespace qor_script_v2 {

class QOR_SCRIPT_API APIRuntimeError {
 public:
  explicit APIRuntimeError(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const { return message_.c_str(); }

 private:
  std::string message_;
};

class QOR_SCRIPT_API CmdRuntimeError {
 public:
  explicit CmdRuntimeError(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace qor_script_v2
