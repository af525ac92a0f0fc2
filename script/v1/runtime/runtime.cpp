/*
 * Runs a bound Code for one client and turns an exception thrown by an instruction into a report.
 * Reset comes first: it stores the Code and loads the arguments, after which Run copies raw
 * instruction pointers into program_ and walks pc_ along them. Instructions steer that walk
 * through Jump and work on the stack. When one throws, pc_ still stands on it, which is how Line
 * finds the line to report.
 */
#include "script/v1/runtime/runtime.h"

#include <utility>

#include "core/value/value.h"
#include "platform/debug/check.h"
#include "platform/text/code_page.h"
#include "script/calc/client.h"
#include "script/v1/errors/errors.h"
#include "script/v1/errors/runtime_errors.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

Runtime::Runtime(IQorObject* host) : host_(host), proxy_(host) {}

// pc_ points into program_, so it is rebased onto the copied vector: a counter at element 5 of
// other becomes element 5 here. This needs program_ declared, and so initialized, before pc_.
Runtime::Runtime(const Runtime& other)
    : program_(other.program_),
      pc_(other.pc_ ? program_.data() + (other.pc_ - other.program_.data()) : nullptr),
      args_(other.args_),
      code_(other.code_),
      client_(other.client_),
      factory_(other.factory_),
      id_(other.id_),
      stack_limit_(other.stack_limit_),
      built_indicators_(other.built_indicators_),
      stack_(other.stack_),
      host_(other.host_),
      proxy_(other.host_) {}

Runtime::~Runtime() = default;

bool Runtime::Reset(unsigned id, Code* code, qor_script::IClient* client,
                    qor_script::IIndicatorFactory* factory,
                    const std::vector<std::u16string>& arguments) {
  id_ = id;
  code_ = code;
  client_ = client;
  factory_ = factory;
  program_.clear();
  pc_ = nullptr;
  // Emptied before the built indicators, because Values on the stack may still point to them.
  stack_.clear();
  built_indicators_.clear();
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
    stack_.emplace_back(std::u16string_view(*it));
  // A negative ArgumentCount accepts any number of arguments. With a null code the check is
  // skipped and Reset returns true, but Run then returns false.
  if (code && code->ArgumentCount() >= 0 &&
      static_cast<size_t>(code->ArgumentCount()) != arguments.size()) {
    code_ = nullptr;
    Errors::Instance().Report(ErrorEntryOf(0x3101), client_, id_, 0, u"传入参数个数与脚本的参数不符");
    return false;
  }
  return true;
}

int32_t Runtime::Line() const {
  if (!pc_ || pc_ >= program_.data() + program_.size()) return 0;
  return (*pc_)->Line();
}

bool Runtime::Run() {
  if (client_) client_->RunBegin(id_);
  bool ok = false;
  if (code_) {
    try {
      const Code::IRList& list = code_->GetIR_k();
      program_.clear();
      program_.reserve(list.size());
      for (const auto& instruction : list) program_.push_back(instruction.get());
      const IR* const* end = program_.data() + program_.size();
      unsigned countdown = kCancelCheckInterval;
      for (pc_ = program_.data(); pc_ != end; ++pc_) {
        (*pc_)->Execute(*this);
        // The first look follows the 4096th instruction performed, so a run of 5000 gets one look.
        if (--countdown == 0) {
          countdown = kCancelCheckInterval;
          if (proxy_.IsCancelled()) throw EnvRuntimeError(u"运行被取消");
        }
      }
      ok = true;
    } catch (const APIRuntimeError& e) {
      // Report can itself run out of memory; swallowing that lets RunEnd still go out.
      try {
        Errors::Instance().Report(ErrorEntryOf(0x3102), client_, id_, Line(), e.Domain().c_str(),
                                  e.Name().c_str(), e.Message().c_str());
      } catch (...) {
      }
    } catch (const EnvRuntimeError& e) {
      try {
        Errors::Instance().Report(ErrorEntryOf(0x3101), client_, id_, Line(), e.Message().c_str());
      } catch (...) {
      }
    } catch (...) {
      try {
        Errors::Instance().Report(ErrorEntryOf(0xFFFF), client_, id_, Line());
      } catch (...) {
      }
    }
  }
  if (client_) client_->RunEnd(id_, ok);
  return ok;
}

void Runtime::Overflow() { throw EnvRuntimeError(u"栈溢出"); }

const qor_value::IIndicator* Runtime::DynamicRegistIndi(const Value& text) {
  if (!text.IsStr()) throw APIRuntimeError(u"不支持该类型公式动态编译:");
  const UtfToAnsi formula(text.Str());
  std::string error;
  qor_value::IIndicator* made = factory_ ? factory_->CreateIndicator("", formula, error) : nullptr;
  if (!made) throw APIRuntimeError(u"公式动态编译失败:" + qor_platform::GbkToUtf16(error));
  // Owned before the limit test, so a throw there or in push_back drops this hold on it.
  std::shared_ptr<qor_value::IIndicator> held = HoldIndicator(made);
  if (built_indicators_.size() >= ObjectPool::kMaxEntries) {
    throw APIRuntimeError(u"公式动态编译失败:动态指标过多");
  }
  built_indicators_.push_back(std::move(held));
  return made;
}

}  // namespace qor_script_v1
