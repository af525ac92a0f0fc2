// Values written as short texts for tables of cases: "n" null, "i:12" an
// int, "f:2.5" a float, "s:ab" a string, "ind" an indicator, "m1:<text>" a
// one-cell matrix of that cell (one declared column), "m2" a 2 x 1 matrix.
// Describe writes a Value the same way, numbers through their Str().
#pragma once

#include <string>

#include "v1_support.h"

namespace qor_script_v1_test {

inline TestIndicator& SharedIndicator() {
  static TestIndicator* indicator = new TestIndicator("shared");
  return *indicator;
}

inline Value Make(const std::string& text) {
  if (text == "n") return Value();
  if (text == "ind") return Value(static_cast<const qor_value::IIndicator*>(&SharedIndicator()));
  if (text == "m2") return MatrixOf({{Value(1)}, {Value(2)}}, 1);
  if (text.rfind("m1:", 0) == 0) return MatrixOf({{Make(text.substr(3))}}, 1);
  const std::string body = text.substr(2);
  switch (text[0]) {
    case 'i': return Value(std::stoi(body));
    case 'f': return Value(std::stof(body));
    default: return Value(Wide(body));
  }
}

inline std::string Describe(const Value& v) {
  switch (v.Type()) {
    case ValueType::Null: return "n";
    case ValueType::Int: return "i:" + Narrow(v.Str());
    case ValueType::Float: return "f:" + Narrow(v.Str());
    case ValueType::String: return "s:" + Narrow(v.Str());
    case ValueType::Indicator: return "ind";
    default: return "m";
  }
}

// Runs f and gives "!<message>" for an EnvRuntimeError, else Describe(v).
template <class F>
std::string Outcome(Value& v, F f) {
  try {
    f();
  } catch (const qor_script_v1::EnvRuntimeError& e) {
    return "!" + Narrow(e.Message());
  }
  return Describe(v);
}

}  // namespace qor_script_v1_test
