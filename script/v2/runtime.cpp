/*
 * Runs a linked program on a stack machine and reports a failed run to the client. Execute makes
 * one Machine per run; Run pushes the arguments, enters the entry function and lets Loop interpret
 * until the outermost frame returns. Frames share one value stack, each addressing its locals from
 * its base. Operators on ints take a short path, and other operands are copied and handed to
 * Arithmetic and Compare. Failures are thrown to Run, where frames_ still shows the instruction
 * that was executing.
 */
#include <new>
#include <string>
#include <utility>

#include "core/value/matrix.h"
#include "script/v2/builtins_internal.h"
#include "script/v2/cell_internal.h"
#include "script/v2/operators_internal.h"
#include "script/v2/runtime_errors.h"
#include "script/v2/runtime_internal.h"

namespace qor_script_v2 {

namespace {

using qor_value::Value;

// Ends a run for a reason of the runtime's own: a cancel or a bound.
struct Stop {
  std::string text;
};

uint32_t Index(const Value& v) {
  const int64_t i = v.Int();
  // Checked before narrowing, because 4294967296 would otherwise turn into index 0.
  if (i < 0 || i > static_cast<int64_t>(UINT32_MAX)) throw cmd_system::RuntimeError("矩阵越界");
  return static_cast<uint32_t>(i);
}

// A matrix over a nested table read from a cell borrows the table from its
// cell; this one holds a reference of its own.
Value Own(Value cell) {
  if (!cell.IsMatrix() || cell.Matrix().GetKind() != qor_value::Matrix::MT_Table) return cell;
  table_t* table = cell.Matrix().GetTable();
  if (!table) return cell;
  // The added reference is taken while cell still keeps the table alive, and goes to owned in the
  // ToMatrix call.
  table_assign(table);
  Value owned;
  owned.ToMatrix(table, true);
  return owned;
}

Value ReadCell(const Value& matrix, const Value& row, const Value& column) {
  const qor_value::Matrix& m = matrix.Matrix();
  // A text column is looked up by name, even if it looks like a number; the row is read as an
  // index in both cases.
  if (column.IsStr()) return Own(m.GetAt(Index(row), std::string(column.Str())));
  return Own(m.GetAt(Index(row), Index(column)));
}

void WriteCell(Value& matrix, const Value& row, const Value& column, const Value& value) {
  qor_value::Matrix& m = matrix.Matrix();
  if (column.IsStr()) {
    m.SetAt(Index(row), std::string(column.Str()), value);
  } else {
    m.SetAt(Index(row), Index(column), value);
  }
}

// An argument for the object: a matrix gets cells of its own.
Value Independent(Value v) {
  if (!v.IsMatrix()) return v;
  Value copy;
  if (!v.Clone(copy)) throw cmd_system::RuntimeError("错误的矩阵操作");
  return copy;
}

// Meaningful for binary operators only: every op other than the four arithmetic ones counts as a
// comparison.
bool IsComparison(Op op) { return op != Op::kAdd && op != Op::kSub && op != Op::kMul && op != Op::kDiv; }

// x op y of two ints into *out; false where the general rules must decide
// (a zero divisor, which they report).
[[gnu::always_inline]] inline bool IntBinary(Op op, int64_t x, int64_t y, int64_t* out) {
  // The results must agree with Arithmetic's int rules, including wrapping and the -1 divisor,
  // because the same script operation may take either path.
  const auto ux = static_cast<uint64_t>(x);
  const auto uy = static_cast<uint64_t>(y);
  switch (op) {
    case Op::kAdd: *out = static_cast<int64_t>(ux + uy); return true;
    case Op::kSub: *out = static_cast<int64_t>(ux - uy); return true;
    case Op::kMul: *out = static_cast<int64_t>(ux * uy); return true;
    case Op::kDiv:
      if (y == 0) return false;
      *out = y == -1 ? static_cast<int64_t>(0 - ux) : x / y;
      return true;
    case Op::kEq: *out = x == y; return true;
    case Op::kNe: *out = x != y; return true;
    case Op::kLt: *out = x < y; return true;
    case Op::kGt: *out = x > y; return true;
    case Op::kLe: *out = x <= y; return true;
    default: *out = x >= y; return true;
  }
}

// x op y by the general rules, on copies (conversions change what they read).
Value GeneralBinary(Op op, const Value& x, const Value& y) {
  // Callers may pass cells that are still live variables, so the reading and the in-place result
  // of Arithmetic are kept to these copies.
  Value left(x);
  const Value right(y);
  if (!IsComparison(op)) {
    Arithmetic(op, left, right);
    return left;
  }
  return Value(Compare(op, left, right) ? 1 : 0);
}

class Machine {
 public:
  Machine(const Program& program, const RunContext& context) : program_(program), context_(context) {}

  bool Run(const Target& entry, std::vector<Value> args, Value* result) {
    try {
      const Function& f = program_.function(entry);
      // No frame exists yet, so this error is reported without a line or a function prefix.
      if (static_cast<int32_t>(args.size()) != f.params) {
        throw Stop{"函数" + f.name + "需要" + std::to_string(f.params) + "个参数，调用给了" +
                   std::to_string(args.size()) + "个"};
      }
      stack_.reserve(64);
      // The arguments must lie on top of the stack in order before Enter, which turns them into
      // the first locals.
      for (Value& a : args) Push(Entering(std::move(a)));
      Enter(entry, f.params);
      Value value = Loop();
      // result may be null when the value is not wanted, and is left untouched when the run fails.
      if (result) *result = std::move(value);
      return true;
    } catch (const Stop& e) {
      Report(e.text);
    } catch (const APIRuntimeError& e) {
      Report(e.Message());
    } catch (const CmdRuntimeError& e) {
      Report(e.Message());
    } catch (const cmd_system::RuntimeError& e) {
      Report(e.Message());
    } catch (const std::bad_alloc&) {
      Report("内存不足");
    }
    return false;
  }

 private:
  // One active call. pc is the next instruction to fetch, and base is the stack position of local
  // 0, which is also the first argument.
  struct Frame {
    const Function* function;
    int32_t module;
    size_t pc;
    size_t base;
  };

  void Report(const std::string& text) {
    int line = -1;
    int column = -1;
    std::string where;
    if (!frames_.empty()) {
      const Frame& f = frames_.back();
      // Loop advances pc before executing, so the current instruction is at pc - 1. where runs
      // parallel to code; outside its range the position stays -1.
      if (f.pc > 0 && f.pc <= f.function->where.size()) {
        line = f.function->where[f.pc - 1].line;
        column = f.function->where[f.pc - 1].column;
      }
      if (!f.function->name.empty()) where = "函数" + f.function->name + "：";
    }
    context_.client->Output(context_.task_id, ("运行错误：" + where + text).c_str(), line, column);
  }

  void Push(Cell c) {
    if (stack_.size() >= kMaxStackValues) throw Stop{"值栈溢出"};
    stack_.push_back(std::move(c));
  }
  void PushInt(int64_t i) {
    if (stack_.size() >= kMaxStackValues) throw Stop{"值栈溢出"};
    stack_.emplace_back(i);
  }

  // A backward jump or a call.
  void Step() {
    if (context_.cancel && context_.cancel->IsCancelled()) throw Stop{"运行被取消"};
    // A budget of 0 means no limit. With a budget of 3 the fourth step fails, and entering the
    // first function already uses one.
    if (context_.step_budget && ++steps_ > context_.step_budget) throw Stop{"运行步数超出限制"};
  }

  // The arguments are the top argc cells.
  void Enter(const Target& target, int32_t argc) {
    Step();
    if (frames_.size() >= static_cast<size_t>(kMaxCallDepth)) throw Stop{"调用层次太深"};
    const Function& f = program_.function(target);
    // argc must equal f.params, or the locals would be numbered wrongly. With 10 cells on the
    // stack, 2 arguments and 5 locals, base is 8, three null cells are added, and operands start
    // at 13.
    const size_t base = stack_.size() - static_cast<size_t>(argc);
    for (int32_t i = f.params; i < f.locals; ++i) Push(Cell());
    // Pushed last, so an overflow or a depth error during entry is reported at the caller's call
    // instruction.
    frames_.push_back(Frame{&f, target.module, 0, base});
  }

  // An argument from outside: an int whose text is its decimal form is
  // held plainly (nothing of Value's can tell the difference), any other
  // Value as it came.
  static Cell Entering(Value v) {
    // An int that carries the text "007" stays boxed, because a plain 7 would lose that text.
    if (v.IsInt() && std::to_string(v.Int()) == v.Str()) return Cell(v.Int());
    return Cell(std::move(v));
  }

  static bool Holds(Cell& c) { return c.IsPlainInt() ? c.PlainInt() != 0 : c.Box().Bool(); }

  // x op y of two cells, by the int fast path or Value's rules on copies.
  static Cell Binary(Op op, const Cell& x, const Cell& y) {
    int64_t a;
    int64_t b;
    int64_t r;
    // IntBinary refuses a zero divisor, so that case also goes on to the general rules and gets
    // their error.
    if (x.GetInt(&a) && y.GetInt(&b) && IntBinary(op, a, b, &r)) return Cell(r);
    Cell cx(x);
    Cell cy(y);
    Value v = GeneralBinary(op, cx.Box(), cy.Box());
    // Comparisons give the runtime's own 1 or 0.
    return IsComparison(op) ? Cell(v.Int()) : Cell(std::move(v));
  }

  Value Loop() {
    while (true) {
      // Fetched anew for each instruction, because Enter may reallocate frames_ and kReturn
      // removes the frame. No case may use f after either.
      Frame& f = frames_.back();
      // With pc already moved on, a jump simply overwrites it, and a caller resumes after its call
      // when the callee returns.
      const Instr in = f.function->code[f.pc++];
      switch (in.op) {
        case Op::kPushConst: Push(Cell(program_.module(f.module).constants[in.a])); break;
        case Op::kPushInt: PushInt(in.a); break;
        case Op::kPushNull: Push(Cell()); break;
        case Op::kLoad:
          if (stack_.size() >= kMaxStackValues) throw Stop{"值栈溢出"};
          // Copies the local straight into the new slot, hence the bound test repeated from Push.
          // The source may be an element of the same vector: emplace_back handles that even when
          // it reallocates.
          stack_.emplace_back(stack_[f.base + in.a]);
          break;
        case Op::kStore:
          stack_[f.base + in.a] = std::move(stack_.back());
          stack_.pop_back();
          break;
        case Op::kPop: stack_.pop_back(); break;
        case Op::kAdd:
        case Op::kSub:
        case Op::kMul:
        case Op::kDiv:
        case Op::kEq:
        case Op::kNe:
        case Op::kLt:
        case Op::kGt:
        case Op::kLe:
        case Op::kGe: {
          // The left operand was pushed first and lies deeper. Both stay in place until the result
          // exists; then one slot is dropped and the other overwritten.
          Cell r = Binary(in.op, stack_[stack_.size() - 2], stack_.back());
          stack_.pop_back();
          stack_.back() = std::move(r);
          break;
        }
        case Op::kNeg: {
          Cell& c = stack_.back();
          if (c.IsPlainInt()) {
            c.SetInt(static_cast<int64_t>(0 - static_cast<uint64_t>(c.PlainInt())));
          } else {
            Negate(c.Box());
          }
          break;
        }
        case Op::kNot: {
          Cell& c = stack_.back();
          c.SetInt(Holds(c) ? 0 : 1);
          break;
        }
        case Op::kJump: f.pc = static_cast<size_t>(in.a); break;
        case Op::kLoop:
          // Must come before the jump, so that a cancel or an exhausted budget is reported at this
          // instruction and not at the one before the target.
          Step();
          f.pc = static_cast<size_t>(in.a);
          break;
        case Op::kJumpIfFalse:
        case Op::kJumpIfTrue: {
          const bool holds = Holds(stack_.back());
          stack_.pop_back();
          // The condition is popped whether or not the jump is taken, so both paths continue with
          // the same stack height.
          if (holds == (in.op == Op::kJumpIfTrue)) f.pc = static_cast<size_t>(in.a);
          break;
        }
        case Op::kCall: Enter(Target{f.module, in.a}, in.b); break;
        case Op::kCallExtern: Enter(program_.link(f.module, in.a), in.b); break;
        case Op::kCallBuiltin: CallBuiltin(in); break;
        case Op::kCallObject: CallObject(f, in); break;
        case Op::kGetCell: {
          const size_t n = stack_.size();
          // The stack holds matrix, row, column. The cell is read before the three are dropped,
          // since the stack may hold the last reference to the matrix.
          Value cell = ReadCell(stack_[n - 3].Box(), stack_[n - 2].Box(), stack_[n - 1].Box());
          stack_.resize(n - 3);
          Push(Cell(std::move(cell)));
          break;
        }
        case Op::kGetCellLocal: {
          const size_t n = stack_.size();
          // The matrix stays in its local variable, so only the row and the column are on the
          // stack and get dropped.
          Value cell = ReadCell(stack_[f.base + in.a].Box(), stack_[n - 2].Box(), stack_[n - 1].Box());
          stack_.resize(n - 2);
          Push(Cell(std::move(cell)));
          break;
        }
        case Op::kSetCellLocal: {
          const size_t n = stack_.size();
          // The stack holds row, column, value, and the write goes to the matrix in the local's
          // own cell, not to a copy.
          WriteCell(stack_[f.base + in.a].Box(), stack_[n - 3].Box(), stack_[n - 2].Box(),
                    stack_[n - 1].Box());
          stack_.resize(n - 3);
          break;
        }
        case Op::kBinLocals:
        case Op::kBinLocalInt:
        case Op::kBinLocalsStore:
        case Op::kBinLocalIntStore:
        case Op::kBinLocalsJumpIfFalse:
        case Op::kBinLocalIntJumpIfFalse: Fused(f, in); break;
        case Op::kReturn:
        case Op::kReturnNull: {
          // Taken out before the resize, which drops the arguments, locals and leftover operands
          // together. The caller then finds one result where its arguments were: 10 cells with 2
          // arguments become 9.
          Cell r = in.op == Op::kReturn ? std::move(stack_.back()) : Cell();
          stack_.resize(f.base);
          frames_.pop_back();
          if (frames_.empty()) return r.Take();
          Push(std::move(r));
          break;
        }
      }
    }
  }

  // Does the work of several instructions in one: local a op (local b or the int b), then push the
  // result, store it in local c, or jump to c when it is false.
  void Fused(Frame& f, const Instr& in) {
    const bool with_int = in.op == Op::kBinLocalInt || in.op == Op::kBinLocalIntStore ||
                          in.op == Op::kBinLocalIntJumpIfFalse;
    const Cell& x = stack_[f.base + in.a];
    int64_t a;
    // Already right for the forms with an int; for two locals it is only an index until GetInt
    // overwrites it with the value.
    int64_t b = in.b;
    int64_t r;
    if (x.GetInt(&a) && (with_int || stack_[f.base + in.b].GetInt(&b)) && IntBinary(in.sub, a, b, &r)) {
      switch (in.op) {
        case Op::kBinLocals:
        case Op::kBinLocalInt: PushInt(r); break;
        case Op::kBinLocalsStore:
        // The result is already in r, so c may be the same local as a or b, as in x = x + y.
        case Op::kBinLocalIntStore: stack_[f.base + in.c].SetInt(r); break;
        default:
          if (r == 0) f.pc = static_cast<size_t>(in.c);
          break;
      }
      return;
    }
    // Reached for operands that are not both ints and for a zero divisor. The operands are read
    // again through in.b, because b may not hold a usable value here.
    Cell general = with_int ? Binary(in.sub, x, Cell(static_cast<int64_t>(in.b)))
                            : Binary(in.sub, x, stack_[f.base + in.b]);
    switch (in.op) {
      case Op::kBinLocals:
      case Op::kBinLocalInt: Push(std::move(general)); break;
      case Op::kBinLocalsStore:
      case Op::kBinLocalIntStore: stack_[f.base + in.c] = std::move(general); break;
      default:
        if (!Holds(general)) f.pc = static_cast<size_t>(in.c);
        break;
    }
  }

  void CallBuiltin(const Instr& in) {
    const Builtin& b = BuiltinAt(in.a);
    const size_t first = stack_.size() - static_cast<size_t>(in.b);
    // in.b must not exceed kMaxBuiltinArguments, the fixed size of this array.
    Value args[kMaxBuiltinArguments];
    for (int32_t i = 0; i < in.b; ++i) args[i] = stack_[first + i].Take();
    stack_.resize(first);
    // The arguments have left the stack by now, so the result takes their place. The pointer to
    // cells_made_ gives the builtins of a run one shared count.
    Push(Cell(b.fn(BuiltinContext{context_.client, context_.task_id, &cells_made_}, args)));
  }

  void CallObject(const Frame& f, const Instr& in) {
    // An object call enters no frame, so it counts its step here; otherwise a cancel would not be
    // noticed at it.
    Step();
    const std::string method = program_.module(f.module).constants[in.a].Str();
    const size_t first = stack_.size() - static_cast<size_t>(in.b);
    std::vector<Value> args;
    args.reserve(static_cast<size_t>(in.b));
    // Matrices are cloned, so changes the object makes to its arguments do not reach the script's
    // variables.
    for (size_t i = first; i < stack_.size(); ++i) args.push_back(Independent(stack_[i].Take()));
    stack_.resize(first);
    if (!context_.object) throw CmdRuntimeError("没有可调用的对象：this." + method);
    Value result;
    std::string reason;
    // A result that tests as true means failure; the reason is added to the message only when the
    // object gave one.
    if (!context_.object->Call(method, args, &result, &reason))
      throw CmdRuntimeError("调用this." + method + "失败" + (reason.empty() ? "" : "：" + reason));
    Push(Cell(std::move(result)));
  }

  // Held by reference, as is the context, so both must outlive the run.
  const Program& program_;
  const RunContext& context_;
  // For each frame from the bottom up: arguments, other locals, then operands. A callee's
  // arguments are the topmost operands of its caller.
  std::vector<Cell> stack_;
  std::vector<Frame> frames_;
  uint64_t steps_ = 0;
  uint64_t cells_made_ = 0;
};

}  // namespace

bool Execute(const Program& program, const Target& entry, std::vector<Value> args,
             const RunContext& context, Value* result) {
  return Machine(program, context).Run(entry, std::move(args), result);
}

}  // namespace qor_script_v2
