// The run-time error of Value conversions, matrix operations and command
// handlers: one message text (GBK). Thrown by value and caught by reference;
// object dispatch catches it around every method call.
#pragma once

#include <string>

#include "qor_core_export.h"

namespace cmd_system {

class QOR_CORE_API RuntimeError {
 public:
  explicit RuntimeError(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace cmd_system
