// Support of the first script language's tests: a client that records what
// it is told, an indicator and a factory in the host's role, and a small
// builder of hand-made Codes. Narrow texts are GBK, as the tests' literals
// are compiled.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/value/value.h"
#include "platform/text/code_page.h"
#include "script/calc/client.h"
#include "script/v1/api/domain.h"
#include "script/v1/code/code.h"
#include "script/v1/errors/runtime_errors.h"
#include "script/v1/instructions/control.h"
#include "script/v1/instructions/data.h"
#include "script/v1/instructions/operation.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/value/matrix.h"

namespace qor_script_v1_test {

using qor_script_v1::Value;
using qor_script_v1::ValueType;

inline std::string Narrow(std::u16string_view text) { return qor_platform::Utf16ToGbk(text); }
inline std::string Narrow(const char16_t* text) { return Narrow(std::u16string_view(text)); }
inline std::u16string Wide(const std::string& gbk) { return qor_platform::GbkToUtf16(gbk); }

// Notices as lines: "begin", "print:<text>", "output:<text>", "end:1" ...
class RecordingClient : public qor_script::IClient {
 public:
  void Release() override {}
  void Output(unsigned, const char* text, int line, int column) override {
    Add("output:" + std::string(text ? text : "") +
        (line == -1 && column == -1 ? "" : " @" + std::to_string(line)));
  }
  void CompileBegin(unsigned, const char*) override { Add("compile"); }
  void CompileEnd(unsigned, bool ok) override { Add(ok ? "compiled" : "not compiled"); }
  void Print(unsigned, const char* text) override {
    Add(text ? "print:" + std::string(text) : "print:(null)");
  }
  void RunBegin(unsigned) override { Add("begin"); }
  void RunEnd(unsigned, bool ok) override { Add(ok ? "end:1" : "end:0"); }

  std::vector<std::string> Notices() const {
    std::lock_guard<std::mutex> hold(lock_);
    return notices_;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    notices_.clear();
  }

 protected:
  void Add(std::string notice) {
    std::lock_guard<std::mutex> hold(lock_);
    notices_.push_back(std::move(notice));
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> notices_;
};

// An indicator that records its parameters and its selected line.
class TestIndicator : public qor_value::IIndicator {
 public:
  explicit TestIndicator(std::string formula, std::atomic<int>* released = nullptr)
      : formula_(std::move(formula)), released_(released) {}
  bool MakeTable(table_t**) const override { return false; }
  uint32_t GetId() const override { return 7; }
  void Release() override {
    if (released_) ++*released_;
    delete this;
  }
  int ParamCount() const override { return 2; }
  int LineCount() const override { return 2; }
  int FindLine(const char* name) const override { return std::string(name) == "MA2" ? 1 : -1; }
  void SetParam(float value, int index) override { params_.emplace_back(index, value); }
  void SelectLine(int index) override { line_ = index; }

  const std::string& formula() const { return formula_; }
  const std::vector<std::pair<int, float>>& params() const { return params_; }

 private:
  std::string formula_;
  std::atomic<int>* released_;
  std::vector<std::pair<int, float>> params_;
  int line_ = 0;
};

// Builds from any formula text but "bad", which it refuses with a reason.
class TestFactory : public qor_script::IIndicatorFactory {
 public:
  qor_value::IIndicator* CreateIndicator(const char* name, const char* formula,
                                         std::string& error) override {
    names_.push_back(name ? name : "(null)");
    if (std::string(formula) == "bad") {
      error = "语法错误";
      return nullptr;
    }
    ++made_;
    return new TestIndicator(formula, &released_);
  }
  qor_value::IIndicator* FindIndicator(const char*) override { return nullptr; }

  int made() const { return made_; }
  int released() const { return released_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  int made_ = 0;
  std::atomic<int> released_{0};
};

// Appends instructions to a Code; Add returns the instruction's number.
class CodeBuilder {
 public:
  explicit CodeBuilder(qor_script_v1::Code* code) : code_(code) {}

  template <class Instruction, class... Args>
  unsigned Add(Args&&... args) {
    code_->GetIRList()->push_back(std::make_shared<Instruction>(std::forward<Args>(args)...));
    return static_cast<unsigned>(code_->GetIRList()->size() - 1);
  }
  template <class Instruction>
  Instruction& At(unsigned number) {
    return static_cast<Instruction&>(*(*code_->GetIRList())[number]);
  }
  // A built-in of the system domain, named (lower-cased) as a compile names
  // it and registered in the pool.
  uint32_t API(const char16_t* name) {
    std::shared_ptr<qor_script_v1::API> api = qor_script_v1::SystemDomain().CreateAPI(name);
    api->InitAPI();
    std::u16string lower(name);
    for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    api->SetName(lower.c_str());
    api->SetDomain(u"system");
    return code_->MutableObjects().RegistAPI(api);
  }

 private:
  qor_script_v1::Code* code_;
};

// A matrix Value of lines of cells, with the columns declared.
inline Value MatrixOf(const std::vector<std::vector<Value>>& lines, unsigned columns) {
  Value v;
  qor_script_v1::MatrixRW* m = v.Matrix();
  m->ReserveColumns(columns);
  for (const auto& line : lines) {
    m->AddLine();
    for (const Value& cell : line) m->AddData(cell);
  }
  return v;
}

}  // namespace qor_script_v1_test
