/*
 * Walks a parsed module once, looking for semantic errors and collecting the outside functions it
 * calls. Function names are registered first, then each function body and finally the top-level
 * statements are walked, sharing one set of assigned names that is emptied between them. An error
 * is recorded and the walk goes on, so one pass can report several.
 */
#include <unordered_set>

#include "script/v2/builtins_internal.h"
#include "script/v2/check_internal.h"

namespace qor_script_v2 {

namespace {

class Checker {
 public:
  Checker(const ModuleSyntax& module, Analysis* analysis, Diagnostics* diagnostics)
      : module_(module), analysis_(analysis), diagnostics_(diagnostics) {}

  void Run() {
    // All names go in before any body is walked, so a call may precede the definition. For a
    // duplicate, emplace keeps the first index, and calls are checked against that definition's
    // parameters.
    for (size_t i = 0; i < module_.functions.size(); ++i) {
      const FunctionSyntax& f = module_.functions[i];
      if (FindBuiltin(f.name) >= 0) {
        Error("函数" + f.name + "与内置函数同名", f.line, f.column);
      } else if (!analysis_->functions.emplace(f.name, static_cast<int32_t>(i)).second) {
        Error("函数" + f.name + "重复定义", f.line, f.column);
      }
    }
    for (const FunctionSyntax& f : module_.functions) {
      assigned_.clear();
      for (const std::string& p : f.params) {
        if (!assigned_.insert(p).second) Error("函数" + f.name + "的参数" + p + "重复", f.line, f.column);
      }
      Statements(f.body, 0);
    }
    assigned_.clear();
    Statements(module_.top, 0);
  }

 private:
  void Error(std::string text, int line, int column) {
    diagnostics_->push_back(Diagnostic{std::move(text), line, column});
  }

  void Read(const std::string& name, int line, int column) {
    // The name isn't added after an error, so each further read of it is reported again.
    if (!assigned_.count(name)) Error("变量" + name + "在赋值前使用", line, column);
  }

  void Statements(const std::vector<Stmt>& body, int loops) {
    for (const Stmt& s : body) Statement(s, loops);
  }

  void Statement(const Stmt& s, int loops) {
    switch (s.kind) {
      case StmtKind::kAssign:
        // The value comes before the name is added: "x = x + 1" as the first use of x is an error.
        Expression(*s.value);
        assigned_.insert(s.name);
        break;
      case StmtKind::kCellAssign:
        Read(s.name, s.line, s.column);
        Expression(*s.row);
        Expression(*s.column_expr);
        Expression(*s.value);
        break;
      case StmtKind::kCall: Expression(*s.value); break;
      case StmtKind::kReturn:
        if (s.value) Expression(*s.value);
        break;
      case StmtKind::kIf:
        // Names assigned in one arm stay assigned in later arms and after the if, since only text
        // order counts.
        for (const IfArm& arm : s.arms) {
          Expression(*arm.condition);
          Statements(arm.body, loops);
        }
        if (s.has_else) Statements(s.else_body, loops);
        break;
      case StmtKind::kWhile:
        // The condition is checked before the body, so a name first assigned in the body can't be
        // used in it.
        Expression(*s.value);
        Statements(s.body, loops + 1);
        break;
      case StmtKind::kBreak:
        if (loops == 0) Error("break不在循环中", s.line, s.column);
        break;
    }
  }

  void Expression(const Expr& e) {
    // Arguments go first: in f(g()), g is registered as an extern before f.
    for (const auto& a : e.args) Expression(*a);
    switch (e.kind) {
      case ExprKind::kName: Read(e.text, e.line, e.column); break;
      case ExprKind::kCall: Call(e); break;
      default: break;
    }
  }

  void Call(const Expr& e) {
    const auto argc = static_cast<int32_t>(e.args.size());
    const int32_t builtin = FindBuiltin(e.text);
    if (builtin >= 0) {
      const int32_t want = BuiltinAt(builtin).argc;
      if (argc != want)
        Error("内置函数" + e.text + "需要" + std::to_string(want) + "个参数", e.line, e.column);
      return;
    }
    auto own = analysis_->functions.find(e.text);
    if (own != analysis_->functions.end()) {
      const auto want = static_cast<int32_t>(module_.functions[own->second].params.size());
      if (argc != want)
        Error("函数" + e.text + "需要" + std::to_string(want) + "个参数", e.line, e.column);
      return;
    }
    // The first call fixes the argument count and the reported position. After f(1), a call f(1,
    // 2) is an error, while another f(1) is fine. The index is taken from the size before
    // push_back, so the two steps must keep this order.
    auto known = analysis_->extern_index.find(e.text);
    if (known == analysis_->extern_index.end()) {
      analysis_->extern_index.emplace(e.text, static_cast<int32_t>(analysis_->externs.size()));
      analysis_->externs.push_back(ExternRef{e.text, argc, e.line, e.column});
    } else if (analysis_->externs[known->second].argc != argc) {
      Error("函数" + e.text + "的调用参数个数不一致", e.line, e.column);
    }
  }

  const ModuleSyntax& module_;
  Analysis* analysis_;
  Diagnostics* diagnostics_;
  std::unordered_set<std::string> assigned_;
};

}  // namespace

bool Check(const ModuleSyntax& module, Analysis* analysis, Diagnostics* diagnostics) {
  // The list may already hold entries, so only growth during this check counts as failure.
  const size_t before = diagnostics->size();
  Checker(module, analysis, diagnostics).Run();
  return diagnostics->size() == before;
}

}  // namespace qor_script_v2
