/*
 * Turns a module's syntax trees into instructions for a stack machine, one FunctionBuilder per
 * function and one more for the top-level code. Expressions emit their operands first and leave
 * one value on the stack, which the statement around them stores, tests, returns or pops. Forward
 * jumps are emitted with target 0 and patched once the code they skip is complete. Simple
 * operations on locals become single fused instructions, which a following store or conditional
 * jump rewrites in place instead of adding another. All builders append to the module's one
 * constant table, while slots and pending breaks belong to a single function.
 */
#include <cstdint>
#include <unordered_map>

#include "script/v2/build_internal.h"
#include "script/v2/builtins_internal.h"

namespace qor_script_v2 {

namespace {

// Serves one Body call, as slots_ and breaks_ must start empty. The Function it points to must not
// move meanwhile.
class FunctionBuilder {
 public:
  FunctionBuilder(const Analysis& analysis, Module* module, Function* function)
      : analysis_(analysis), module_(module), f_(function) {}

  void Body(const std::vector<std::string>& params, const std::vector<Stmt>& body) {
    // Parameters take their slots before any statement does, so with distinct names they occupy 0
    // to params - 1.
    for (const std::string& p : params) Slot(p);
    f_->params = static_cast<int32_t>(params.size());
    Statements(body);
    // Ends a body that runs off its end, and gives jumps patched past the last statement an
    // instruction to land on.
    Emit(Op::kReturnNull, 0, 0, f_->line, f_->column);
    // Read last, because statements add slots as they meet new names.
    f_->locals = static_cast<int32_t>(slots_.size());
  }

 private:
  // Numbers names by first use, whether read or written: with parameters a and b, a new c gets
  // slot 2.
  int32_t Slot(const std::string& name) {
    auto it = slots_.find(name);
    if (it != slots_.end()) return it->second;
    const auto slot = static_cast<int32_t>(slots_.size());
    slots_.emplace(name, slot);
    return slot;
  }

  // Keeps code and where the same length, so one index serves both. Returns an index because a
  // pointer would not survive the vectors growing.
  size_t Emit(Op op, int32_t a, int32_t b, int line, int column) {
    f_->code.push_back(Instr{op, op, a, b, 0});
    f_->where.push_back(Location{line, column});
    return f_->code.size() - 1;
  }
  int32_t Here() const { return static_cast<int32_t>(f_->code.size()); }
  // Aims the jump at the next instruction to be emitted. Fused jumps already hold their operands
  // in a and b, so their target goes in c.
  void Patch(size_t at) {
    Instr& in = f_->code[at];
    (in.op == Op::kBinLocalsJumpIfFalse || in.op == Op::kBinLocalIntJumpIfFalse ? in.c : in.a) = Here();
  }

  // The last instruction, when it is a fused binary step that pushes.
  Instr* FusedLast() {
    // Meaningful right after Expression, when the last instruction produced its value. The pointer
    // holds only until the next Emit.
    if (f_->code.empty()) return nullptr;
    Instr& in = f_->code.back();
    return in.op == Op::kBinLocals || in.op == Op::kBinLocalInt ? &in : nullptr;
  }
  // A store of the value just computed into slot.
  void EmitStore(int32_t slot, int line, int column) {
    // For x = a + 1 the kBinLocalInt becomes kBinLocalIntStore with x in c. Nothing is added or
    // removed, so earlier jump targets stay right and the location remains the operator's.
    if (Instr* in = FusedLast()) {
      in->op = in->op == Op::kBinLocals ? Op::kBinLocalsStore : Op::kBinLocalIntStore;
      in->c = slot;
      return;
    }
    Emit(Op::kStore, slot, 0, line, column);
  }
  // A jump taken when the condition just computed fails; Patch sets its target.
  size_t EmitJumpIfFalse(int line, int column) {
    if (Instr* in = FusedLast()) {
      // Only comparisons fuse with the jump. A condition such as a + b leaves its sum on the stack
      // for a plain kJumpIfFalse to test.
      if (in->sub != Op::kAdd && in->sub != Op::kSub && in->sub != Op::kMul && in->sub != Op::kDiv) {
        in->op = in->op == Op::kBinLocals ? Op::kBinLocalsJumpIfFalse : Op::kBinLocalIntJumpIfFalse;
        return f_->code.size() - 1;
      }
    }
    return Emit(Op::kJumpIfFalse, 0, 0, line, column);
  }

  // Appends without looking for an equal entry; the index is valid across the whole module.
  int32_t Constant(qor_value::Value v) {
    module_->constants.push_back(std::move(v));
    return static_cast<int32_t>(module_->constants.size() - 1);
  }

  void Statements(const std::vector<Stmt>& body) {
    for (const Stmt& s : body) Statement(s);
  }

  void Statement(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::kAssign:
        Expression(*s.value);
        EmitStore(Slot(s.name), s.line, s.column);
        break;
      case StmtKind::kCellAssign:
        // Row, column and value are pushed in this order; the matrix itself is named by its slot,
        // not pushed.
        Expression(*s.row);
        Expression(*s.column_expr);
        Expression(*s.value);
        Emit(Op::kSetCellLocal, Slot(s.name), 0, s.line, s.column);
        break;
      case StmtKind::kCall:
        Expression(*s.value);
        // Drops the unused result, so the stack does not grow with each call statement.
        Emit(Op::kPop, 0, 0, s.line, s.column);
        break;
      case StmtKind::kReturn:
        if (s.value) {
          Expression(*s.value);
          Emit(Op::kReturn, 0, 0, s.line, s.column);
        } else {
          Emit(Op::kReturnNull, 0, 0, s.line, s.column);
        }
        break;
      case StmtKind::kIf: {
        std::vector<size_t> to_end;
        for (const IfArm& arm : s.arms) {
          Expression(*arm.condition);
          const size_t skip = EmitJumpIfFalse(arm.condition->line, arm.condition->column);
          Statements(arm.body);
          to_end.push_back(Emit(Op::kJump, 0, 0, s.line, s.column));
          // Patched after the arm's kJump, so a failed condition lands on the next arm. If a < b
          // then x = 1 gives: 0 fused jump, 1 push, 2 store, 3 jump; the skip goes to 4.
          Patch(skip);
        }
        if (s.has_else) Statements(s.else_body);
        for (size_t at : to_end) Patch(at);
        break;
      }
      case StmtKind::kWhile: {
        // Taken before the condition, so kLoop evaluates it again on each pass.
        const int32_t start = Here();
        Expression(*s.value);
        const size_t exit = EmitJumpIfFalse(s.value->line, s.value->column);
        // Each loop gets its own list, so a break joins the innermost while; popping it makes the
        // outer loop's list current again.
        breaks_.emplace_back();
        Statements(s.body);
        Emit(Op::kLoop, start, 0, s.line, s.column);
        Patch(exit);
        for (size_t at : breaks_.back()) Patch(at);
        breaks_.pop_back();
        break;
      }
      // Needs an enclosing while, since back() on an empty breaks_ is undefined.
      case StmtKind::kBreak: breaks_.back().push_back(Emit(Op::kJump, 0, 0, s.line, s.column)); break;
    }
  }

  void Arguments(const Expr& e) {
    for (const auto& a : e.args) Expression(*a);
  }

  void Expression(const Expr& e) {
    switch (e.kind) {
      case ExprKind::kInt:
        // The operand is 32 bits wide: 2147483647 is held in the instruction, 2147483648 goes to
        // the constant table.
        if (e.int_value >= INT32_MIN && e.int_value <= INT32_MAX) {
          Emit(Op::kPushInt, static_cast<int32_t>(e.int_value), 0, e.line, e.column);
        } else {
          Emit(Op::kPushConst, Constant(qor_value::Value(e.int_value)), 0, e.line, e.column);
        }
        break;
      case ExprKind::kFloat:
        Emit(Op::kPushConst, Constant(qor_value::Value(e.float_value)), 0, e.line, e.column);
        break;
      case ExprKind::kString:
        Emit(Op::kPushConst, Constant(qor_value::Value(e.text)), 0, e.line, e.column);
        break;
      case ExprKind::kNull: Emit(Op::kPushNull, 0, 0, e.line, e.column); break;
      case ExprKind::kName: Emit(Op::kLoad, Slot(e.text), 0, e.line, e.column); break;
      case ExprKind::kCall: {
        Arguments(e);
        const auto argc = static_cast<int32_t>(e.args.size());
        // Built-ins win over the module's own functions, and those over externs. A name found in
        // none of them makes at() throw, so the analysis must have indexed it.
        const int32_t builtin = FindBuiltin(e.text);
        if (builtin >= 0) {
          Emit(Op::kCallBuiltin, builtin, argc, e.line, e.column);
        } else if (auto own = analysis_.functions.find(e.text); own != analysis_.functions.end()) {
          Emit(Op::kCall, own->second, argc, e.line, e.column);
        } else {
          Emit(Op::kCallExtern, analysis_.extern_index.at(e.text), argc, e.line, e.column);
        }
        break;
      }
      case ExprKind::kObjectCall:
        Arguments(e);
        Emit(Op::kCallObject, Constant(qor_value::Value(e.text)), static_cast<int32_t>(e.args.size()),
             e.line, e.column);
        break;
      case ExprKind::kCell:
        // For a matrix held in a local only the two indexes are pushed; any other matrix
        // expression is pushed ahead of them.
        if (e.args[0]->kind == ExprKind::kName) {
          Expression(*e.args[1]);
          Expression(*e.args[2]);
          Emit(Op::kGetCellLocal, Slot(e.args[0]->text), 0, e.line, e.column);
        } else {
          Arguments(e);
          Emit(Op::kGetCell, 0, 0, e.line, e.column);
        }
        break;
      case ExprKind::kUnary:
        Expression(*e.args[0]);
        Emit(e.op == Tok::kMinus ? Op::kNeg : Op::kNot, 0, 0, e.line, e.column);
        break;
      case ExprKind::kBinary:
        if (e.op == Tok::kAnd || e.op == Tok::kOr) {
          Logical(e);
        } else if (e.args[0]->kind == ExprKind::kName && e.args[1]->kind == ExprKind::kName) {
          const size_t at =
              Emit(Op::kBinLocals, Slot(e.args[0]->text), Slot(e.args[1]->text), e.line, e.column);
          // Emit set sub to the fused op itself; the real operator replaces it here.
          f_->code[at].sub = BinaryOp(e.op);
        } else if (e.args[0]->kind == ExprKind::kName && e.args[1]->kind == ExprKind::kInt &&
                   e.args[1]->int_value >= INT32_MIN && e.args[1]->int_value <= INT32_MAX) {
          const size_t at = Emit(Op::kBinLocalInt, Slot(e.args[0]->text),
                                 static_cast<int32_t>(e.args[1]->int_value), e.line, e.column);
          f_->code[at].sub = BinaryOp(e.op);
        } else {
          Arguments(e);
          Emit(BinaryOp(e.op), 0, 0, e.line, e.column);
        }
        break;
    }
  }

  // a and b: 1 when both hold, else 0, b not evaluated when a fails; or alike.
  void Logical(const Expr& e) {
    // For a and b on plain names: 0 load a, 1 jump to 6, 2 load b, 3 jump to 6, 4 push 1, 5 jump
    // to 7, 6 push 0. Ending on a push also keeps a following store from fusing, so the jump to 7
    // finds its own instruction there.
    const bool is_and = e.op == Tok::kAnd;
    const Op decide = is_and ? Op::kJumpIfFalse : Op::kJumpIfTrue;
    Expression(*e.args[0]);
    const size_t first = Emit(decide, 0, 0, e.line, e.column);
    Expression(*e.args[1]);
    const size_t second = Emit(decide, 0, 0, e.line, e.column);
    Emit(Op::kPushInt, is_and ? 1 : 0, 0, e.line, e.column);
    const size_t done = Emit(Op::kJump, 0, 0, e.line, e.column);
    Patch(first);
    Patch(second);
    Emit(Op::kPushInt, is_and ? 0 : 1, 0, e.line, e.column);
    Patch(done);
  }

  static Op BinaryOp(Tok op) {
    switch (op) {
      case Tok::kPlus: return Op::kAdd;
      case Tok::kMinus: return Op::kSub;
      case Tok::kStar: return Op::kMul;
      case Tok::kSlash: return Op::kDiv;
      // Inside an expression the assignment token means equality.
      case Tok::kAssign: return Op::kEq;
      case Tok::kNe: return Op::kNe;
      case Tok::kLt: return Op::kLt;
      case Tok::kGt: return Op::kGt;
      case Tok::kLe: return Op::kLe;
      // Takes whatever is left; kAnd and kOr never get here, as Expression sends them to Logical.
      default: return Op::kGe;
    }
  }

  const Analysis& analysis_;
  Module* module_;
  Function* f_;
  std::unordered_map<std::string, int32_t> slots_;
  // One list of unpatched break jumps per open while, innermost last.
  std::vector<std::vector<size_t>> breaks_;
};

}  // namespace

void Build(const ModuleSyntax& syntax, const Analysis& analysis, const std::string& name,
           Module* module) {
  module->name = name;
  // Sized once up front, so the Function pointers handed to the builders stay valid.
  module->functions.resize(syntax.functions.size());
  for (size_t i = 0; i < syntax.functions.size(); ++i) {
    const FunctionSyntax& s = syntax.functions[i];
    Function& f = module->functions[i];
    f.name = s.name;
    f.line = s.line;
    f.column = s.column;
    FunctionBuilder(analysis, module, &f).Body(s.params, s.body);
    // emplace keeps the first entry if a name occurs twice.
    module->by_name.emplace(s.name, static_cast<int32_t>(i));
  }
  module->top.line = 1;
  module->top.column = 1;
  FunctionBuilder(analysis, module, &module->top).Body({}, syntax.top);
  // Copied in order, as kCallExtern operands come from the analysis's extern_index.
  module->externs = analysis.externs;
}

}  // namespace qor_script_v2
