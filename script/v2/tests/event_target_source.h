// The source part of a layout's event target, as the host makes one: the
// function "function NAME" up to the first "end", cut out of the layout's
// scripts text, served as a host source for the layout's path and resolved
// only by the function's own name; and the call text that runs it with an
// event's values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "script/v2/external_source.h"

namespace qor_script_v2_test {

class EventTargetSource : public qor_script_v2::IExtenalSource {
 public:
  EventTargetSource(std::string name, const std::string& scripts, std::string path)
      : name_(std::move(name)), path_(std::move(path)) {
    const size_t start = scripts.find("function " + name_);
    const size_t end = start == std::string::npos ? start : scripts.find("end", start);
    if (end != std::string::npos) script_ = scripts.substr(start, end + 3 - start);
  }
  const char* GetSource(const char* module_name) override {
    return path_ == module_name ? script_.c_str() : nullptr;
  }
  bool Resolve(std::string& path, const char* name) override {
    if (name_ != name || path_.empty()) return false;
    path = path_;
    return true;
  }
  const std::string& script() const { return script_; }

  // The call text for the event values: "$" parameters take the value at
  // their place, when there is one.
  std::string CallText(const std::vector<std::string>& params,
                       const std::vector<std::string>& values) const {
    std::string call = name_ + "(";
    for (size_t i = 0; i < params.size(); ++i) {
      if (i) call += ",";
      const std::string& p =
          !params[i].empty() && params[i][0] == '$' && i < values.size() ? values[i] : params[i];
      call += "'" + p + "'";
    }
    return call + ");";
  }

 private:
  std::string name_;
  std::string path_;
  std::string script_;
};

}  // namespace qor_script_v2_test
