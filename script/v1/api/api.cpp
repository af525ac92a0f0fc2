/*
 * Records a built-in's parameters and outputs once, then maps argument and output numbers to stack
 * slots during a run. Runs only read the records, so they can share one object.
 */
#include "script/v1/api/api.h"

#include "script/calc/client.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

const Value API::null_val;

API::API() = default;
API::API(const API&) = default;
API& API::operator=(const API&) = default;
API::~API() = default;

void API::InitAPI() {
  // Register is virtual, so it runs after construction; a call from API's constructor could not
  // reach the derived class.
  Register();
  params_.shrink_to_fit();
  outputs_.shrink_to_fit();
}

void API::RegistParam(const char16_t* name, const Value& default_value) {
  params_.push_back({name ? name : u"", default_value});
  // Defaults are read by every run of the Code, on any thread.
  params_.back().default_value.Freeze();
}

void API::RegistParam(const char16_t* name, int default_value) {
  RegistParam(name, Value(default_value));
}

void API::RegistOutput(const char16_t* name) { outputs_.push_back({name ? name : u"", null_val}); }

const Value& API::Arg(Runtime& runtime, unsigned i) const {
  // With one argument given for two parameters, SP(1) is already output 0, so i = 1 must go to the
  // default.
  if (i < runtime.Args()) {
    const Value& given = runtime.SP(i);
    if (!given.IsNull()) return given;
  }
  return i < params_.size() ? params_[i].default_value : null_val;
}

Value& API::Return(Runtime& runtime, unsigned i) const { return runtime.SP(runtime.Args() + i); }

void API::OutputMsg(Runtime& runtime, const char16_t* text) {
  qor_script::IClient* client = runtime.Client();
  if (!client) return;
  if (!text) {
    client->Print(runtime.Id(), nullptr);
    return;
  }
  const UtfToAnsi narrow(text);
  client->Print(runtime.Id(), narrow);
}

}  // namespace qor_script_v1
