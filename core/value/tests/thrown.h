// The message of the run-time error a call throws (a failed conversion, a
// cell out of range), or "" when it throws nothing.
#pragma once

#include <functional>
#include <string>

#include "core/value/runtime_error.h"

namespace qor_value_test {

inline std::string Thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const cmd_system::RuntimeError& e) {
    return e.Message();
  }
  return "";
}

}  // namespace qor_value_test
