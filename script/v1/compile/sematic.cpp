/*
 * Walks a parsed script and binds each called name through the symbol table, then holds the call's
 * arguments and chosen output against what the bound object declares. A handler that finds a
 * problem reports it and returns, so one compile can give several reports. The order of the walk
 * matters: a variable or indicator added by an earlier statement decides how a later name is read.
 * The tree is changed on the way, as bare identifiers get their final kind and the named arguments
 * of built-ins become positional.
 */
#include "script/v1/compile/sematic_internal.h"

#include <string>

#include "core/value/value.h"
#include "platform/text/code_page.h"
#include "script/calc/client.h"
#include "script/v1/errors/errors.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

void Sematic::Report(uint16_t code, const std::u16string& a, const std::u16string& b, bool counted) {
  Errors::Instance().Report(ErrorEntryOf(code), client_, task_id_, static_cast<unsigned>(CurrentLine()),
                            a.c_str(), b.c_str());
  // An uncounted report still reaches the client but leaves Errors() as it was, so a warning alone
  // does not fail the compile.
  if (counted) ++errors_;
}

void Sematic::VisitExp(Exp& node) {
  if (node.kind != Exp::kIdentifier) return;
  // Index 0 is a real variable, so only -1 means unknown. An unknown identifier stands for its own
  // text: Print(x) without an x prints "x".
  node.kind = symbols_.FindVariable(node.value.StrView()) != -1 ? Exp::kVariable : Exp::kConstant;
}

bool Sematic::CheckArguments(uint32_t handle, FunctionCall& call) {
  Arguments& arguments = *call.arguments;
  const bool indicator = (handle & ObjectPool::kIndicatorHandle) != 0;
  const bool named = arguments.style == Arguments::kNamed;
  const size_t written = named ? arguments.named.size() : arguments.positional.size();
  if (indicator && named) Report(0x2108, call.DisplayName());
  const API* api = indicator ? nullptr : symbols_.GetAPI(handle);
  const qor_value::IIndicator* indi = indicator ? symbols_.GetIndicator(handle) : nullptr;
  if (!api && !indi) return false;
  const int count = api ? api->ParamNum() : indi->ParamCount();
  // A negative count marks a callee that takes a list of free length: any positional list passes,
  // even an empty one, but a named list is refused.
  if (count < 0) {
    if (!named) return true;
    Report(0x210D, call.DisplayName());
    return false;
  }
  // count is not negative here, so the cast cannot wrap into a huge limit. Too few arguments are
  // no error at this point.
  if (written > static_cast<size_t>(count)) {
    Report(0x2105, call.DisplayName());
    return false;
  }
  // This rewrites the call in the tree as well as testing it, so it must stay even if the error is
  // of no interest.
  if (api && named && !arguments.MakePositional(api->ParamInfo())) {
    Report(0x2104, call.DisplayName());
    return false;
  }
  return true;
}

bool Sematic::CheckOutput(const Value& output, uint32_t handle, const std::u16string& display) {
  const bool indicator = (handle & ObjectPool::kIndicatorHandle) != 0;
  const API* api = indicator ? nullptr : symbols_.GetAPI(handle);
  qor_value::IIndicator* indi = indicator ? symbols_.GetIndicator(handle) : nullptr;
  if (!api && !indi) return false;
  // Tested before the name, so Print.Foo(1) in an expression gives 0x2102 and not 0x2103.
  if ((api ? api->OutputNum() : indi->LineCount()) == 0) {
    Report(0x2102, display);
    return false;
  }
  const std::u16string name = output.IsNull() ? std::u16string() : std::u16string(output.StrView());
  if (name.empty()) return true;
  int found = -1;
  if (api) {
    const auto& outputs = api->OutputInfo();
    for (size_t i = 0; i < outputs.size(); ++i) {
      // Output names must match exactly, case included, unlike the names of calls and variables.
      if (outputs[i].name == name) found = static_cast<int>(i);
    }
  } else {
    found = indi->FindLine(UtfToAnsi(name));
  }
  if (found != -1) return true;
  Report(0x2103, display, name);
  return false;
}

void Sematic::VisitFunctionCall(FunctionCall& node) {
  if (node.visit_number != 0) return;
  uint32_t handle = ObjectPool::kNoHandle;
  const std::u16string* domain = node.domain.empty() ? nullptr : &node.domain;
  // A call used as a statement is looked up among built-ins only; a name known just as an
  // indicator ends in 0x2101.
  const int matches = symbols_.Bind(node.name, SymbolTable::kBuiltins, &handle, domain);
  if (matches == 0) return Report(0x2101, node.DisplayName());
  if (matches == 2) return Report(0x2109, node.DisplayName());
  CheckArguments(handle, node);
}

void Sematic::VisitBracketExp(BracketExp& node) {
  if (node.visit_number != 0) return;
  FunctionCall& call = node.call;
  uint32_t handle = ObjectPool::kNoHandle;
  const std::u16string* domain = call.domain.empty() ? nullptr : &call.domain;
  const int matches =
      symbols_.Bind(call.name, SymbolTable::kBuiltins | SymbolTable::kIndicators, &handle, domain);
  if (matches == 0) return Report(0x2101, call.DisplayName());
  if (matches == 2) return Report(0x2109, call.DisplayName());
  // The result is not used: the output is checked even after a refused argument list, so one call
  // can give two reports.
  CheckArguments(handle, call);
  CheckOutput(node.value, handle, call.DisplayName());
}

void Sematic::CheckAssigned(const std::u16string& name) {
  uint32_t handle = ObjectPool::kNoHandle;
  // Looked up before declaring, so a refused name never becomes a local. The lookup can also reach
  // the factory, whose indicators block the name too.
  if (symbols_.Bind(name, SymbolTable::kIndicators, &handle, nullptr) != 0) return Report(0x210A, name);
  symbols_.DeclareVariable(name);
}

void Sematic::VisitEvaluate(Evaluate& node) { CheckAssigned(node.name); }

void Sematic::VisitFor(ForStatement& node) {
  if (node.visit_number == 1) CheckAssigned(node.variable);
}

void Sematic::VisitSubmatrix(Submatrix& node) {
  if (node.visit_number != 0) return;
  if (symbols_.FindVariable(node.value.StrView()) == -1)
    Report(0x2303, std::u16string(node.value.StrView()));
}

void Sematic::VisitIndicator(CustomIndicator& node) {
  std::shared_ptr<qor_value::IIndicator> made;
  if (!factory_) {
    Report(0x1201, u"没有指标工厂");
  } else {
    std::string error;
    qor_value::IIndicator* created =
        factory_->CreateIndicator(UtfToAnsi(node.name), UtfToAnsi(node.formula), error);
    if (!created) {
      Report(0x1201, qor_platform::GbkToUtf16(error));
    } else {
      // Held before the name is checked. If the name is refused, this hold ends with the method.
      made = HoldIndicator(created);
    }
  }
  uint32_t handle = ObjectPool::kNoHandle;
  // These checks run even when no indicator was made, and a null one is ignored by AddIndicator.
  if (symbols_.FindVariable(node.name) != -1) {
    Report(0x210C, node.name, {}, false);
  } else if (symbols_.Bind(node.name, SymbolTable::kIndicators, &handle, nullptr) != 0) {
    Report(0x2107, node.name, {}, false);
  } else {
    symbols_.AddIndicator(made, node.name);
  }
}

}  // namespace qor_script_v1
