// The parameter objects of column format functions, made by a function's
// factory for each "func_param" of a format rule and owned by the column's
// format entry. A parameter belongs to one entry, used by one thread.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace qor_core {

class CFuncParam {
 public:
  virtual ~CFuncParam() = default;
  virtual bool Parse(const char* text) = 0;
};

// One text (the strftime format of cfmt_time).
class CFuncParam_String : public CFuncParam {
 public:
  bool Parse(const char* text) override;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A map from text to text, read from a JSON object: every member of the
// root object under its name, its value as text. Anything but a JSON object
// leaves the map empty and fails.
class CFuncParam_Directory : public CFuncParam {
 public:
  bool Parse(const char* text) override;
  // Null when the key is absent.
  const std::string* Find(const std::string& key) const;
  bool Has(const std::string& key) const { return Find(key) != nullptr; }

 private:
  std::map<std::string, std::string> values_;
};

using FuncParamFactory = std::unique_ptr<CFuncParam> (*)();

}  // namespace qor_core
