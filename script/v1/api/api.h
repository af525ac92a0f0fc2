// qor_script_v1::API, the base of every built-in function of the first
// script language, with its parameter and output records (Param).
//
// A built-in is made by its factory (api_store.h), then InitAPI records its
// parameters and outputs once, and the compile gives it its name and domain
// and keeps it in the Code's object pool. While CallAPI runs it, the top of
// the value stack holds argument 0, argument 1, ... argument n-1 (n =
// Runtime::Args(), the arguments written at the call), then output 0 ...
// output m-1 (pushed as nulls before the arguments): argument i is SP(i),
// output i is SP(n + i). Arg falls back to the parameter's default both for
// a missing and for a null argument; past the records (a variadic call) it
// gives null_val.
//
// Execute may run on several threads at once for one object: a built-in
// keeps no state between calls (Execute is const). It reports failures by
// throwing APIRuntimeError (CallAPI adds the domain and name) or the Value
// conversions' EnvRuntimeError.
#pragma once

#include <string>
#include <vector>

#include "qor_script_export.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

class Runtime;

struct QOR_SCRIPT_API Param {
  std::u16string name;
  Value default_value;
};

class QOR_SCRIPT_API API {
 public:
  // The null Value every output record holds as its default.
  static const Value null_val;

  API();
  API(const API&);
  API& operator=(const API&);
  virtual ~API();

  virtual void Execute(Runtime& runtime) const = 0;

  const std::vector<Param>& ParamInfo() const { return params_; }
  const std::vector<Param>& OutputInfo() const { return outputs_; }
  // -1 for a variadic built-in.
  int ParamNum() const { return variable_params_ ? -1 : static_cast<int>(params_.size()); }
  int OutputNum() const { return static_cast<int>(outputs_.size()); }
  const char16_t* Domain() const { return domain_.c_str(); }
  const char16_t* Name() const { return name_.c_str(); }

  // Register, then the record lists trimmed to their size.
  void InitAPI();
  void SetDomain(const char16_t* domain) { domain_ = domain ? domain : u""; }
  void SetName(const char16_t* name) { name_ = name ? name : u""; }

  // Sends text to the run's client as IClient::Print, in GBK (a null text
  // as null); nothing without a client.
  static void OutputMsg(Runtime& runtime, const char16_t* text);

 protected:
  // Records the parameters and outputs.
  virtual void Register() = 0;

  void RegistParam(const char16_t* name, const Value& default_value);
  void RegistParam(const char16_t* name, int default_value);
  void RegistVariableParam() { variable_params_ = 1; }
  void RegistOutput(const char16_t* name);

  const Value& Arg(Runtime& runtime, unsigned i) const;
  Value& Return(Runtime& runtime, unsigned i) const;

 private:
  std::vector<Param> params_;
  std::vector<Param> outputs_;
  std::u16string domain_;
  std::u16string name_;
  int variable_params_ = 0;
};

}  // namespace qor_script_v1
