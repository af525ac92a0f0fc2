// Semantic actions of expressions, calls, string expressions and assignments.
#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/grammar/semantic_actions_internal.h"

namespace exprfront {

// Keeps the pointers without taking ownership. A null `sourceName` leaves the member's default
// "formula", and the modifier slots get their initial values before the first statement, which
// needs `builder` to be set already.
SemanticActions::SemanticActions(SymbolTable* symbols, TextBuilder* builder, IErrorOutput* errors,
                                 const char* sourceName)
    : symbols(symbols), builder(builder), errors(errors) {
  if (sourceName) this->sourceName = sourceName;
  ResetModifiers();
}

void SemanticActions::Report(const Location& location, ErrorId id, const char* argument) {
  // A null argument becomes an empty string, since a row's text may hold a "%s" that must find
  // something to print.
  ReportError(errors, &location, id, argument ? argument : "");
}

// Returns false so that a caller can report and fail in one return statement; the value stack is
// left as it was.
bool SemanticActions::Failed(const Location& location, const char* method) {
  ReportError(errors, &location, ErrorId::BuilderFailed, "TextBuilder", method);
  return false;
}

// Pops by count, not by handle, so the operands must be the topmost values. With 5 values in use
// and a count of 2, the new value lands at index 3 and 4 are in use.
void SemanticActions::Replace(size_t count, const SemValue& value, int& index) {
  for (size_t i = 0; i < count; ++i) symbols->valuePool.Pop();
  // The value is read after the pops, so it must not be a reference into the popped slots; callers
  // build it in a local first.
  index = symbols->valuePool.Push(value);
}

// The shared ending of rules whose result is plain text: flags become 0, the line is recorded, and
// `count` values give way to one. It has no failing path.
bool SemanticActions::Compose(size_t count, const std::string& text, int& result,
                              const Location& location) {
  SemValue value{text, 0};
  builder->AddLineRecord(value.text, location);
  Replace(count, value, result);
  return true;
}

// Pushes something in either case: a token of -1 or one without a record gives an empty value, so
// the rule still has its slot on the stack.
int SemanticActions::TokenValue(int token) {
  const SemValue* record = token >= 0 ? symbols->tokenPool.At(static_cast<size_t>(token)) : nullptr;
  return symbols->valuePool.Push(record ? *record : SemValue{});
}

int SemanticActions::StringValue(int token) {
  int index = TokenValue(token);
  SemValue* value = ValueAt(index);
  // The token's own record stays quoted as the formula wrote it; only the pushed value is
  // rewritten.
  value->text = LuaStringFromQuoted(value->text);
  return index;
}

void SemanticActions::DropTopValue(int index) {
  // The comparison keeps the stack in order: with 6 values in use only index 5 is popped, and any
  // other handle is ignored.
  if (index >= 0 && static_cast<size_t>(index) + 1 == symbols->valuePool.Used()) symbols->valuePool.Pop();
}

// Turns a handle into a pointer, null for -1. Fetch it again after pushes or pops rather than
// keeping it across them.
SemValue* SemanticActions::ValueAt(int index) {
  return index >= 0 ? symbols->valuePool.At(static_cast<size_t>(index)) : nullptr;
}

SemValue* SemanticActions::FindVariable(int index) {
  const SemValue* value = ValueAt(index);
  return value ? symbols->FindSymbol(value->text) : nullptr;
}

// On failure nothing is popped and `result` is untouched; the operand gives way only once the
// builder has written the negated text.
bool SemanticActions::Uminus(int operand, int& result, const Location& location) {
  const SemValue* value = ValueAt(operand);
  if (!value) return false;
  SemValue built;
  if (!builder->BuildUminus(built, *value, location)) return Failed(location, "BuildUminus");
  Replace(1, built, result);
  return true;
}

bool SemanticActions::Percent(int operand, int& result, const Location& location) {
  const SemValue* value = ValueAt(operand);
  if (!value) return false;
  SemValue built;
  if (!builder->BuildPecent(built, *value, location)) return Failed(location, "BuildPecent");
  Replace(1, built, result);
  return true;
}

bool SemanticActions::BinaryOp(int left, int op, int right, int& result, const Location& location) {
  const SemValue* a = ValueAt(left);
  const SemValue* b = ValueAt(right);
  if (!a || !b) return false;
  // The right operand is refused here if it is a text, before the builder sees the operator.
  if (b->flags & kFlagString) {
    Report(location, ErrorId::OperandIsString);
    return false;
  }
  SemValue built;
  if (!builder->BuildLogicExp(built, *a, op, *b, location)) return Failed(location, "BuildLogicExp");
  Replace(2, built, result);
  return true;
}

bool SemanticActions::Operand(int operand, int& result, const Location& location) {
  const SemValue* value = ValueAt(operand);
  if (!value) return false;
  builder->AddLineRecord(value->text, location);
  // The operand is the topmost value: popping it and pushing its copy would
  // leave it as it is.
  if (static_cast<size_t>(operand) + 1 == symbols->valuePool.Used()) {
    result = operand;
    return true;
  }
  // Replace pops before it pushes, so the value is copied out of the pool first.
  SemValue copy = *value;
  Replace(1, copy, result);
  return true;
}

bool SemanticActions::Paren(int operand, int& result, const Location& location) {
  const SemValue* value = ValueAt(operand);
  if (!value) return false;
  // Flags and recipe go along with the text, so a bracketed string still counts as a string and a
  // series as a series in later checks.
  SemValue built{"(" + value->text + ")", value->flags, value->recipe};
  builder->AddLineRecord(built.text, location);
  Replace(1, built, result);
  return true;
}

bool SemanticActions::ArrayElement(int name, int index, int& result, const Location& location) {
  const SemValue* array = ValueAt(name);
  const SemValue* position = ValueAt(index);
  if (!array || !position) return false;
  SemValue built;
  if (!builder->BuildBrac(built, *array, *position, location)) return Failed(location, "BuildBrac");
  Replace(2, built, result);
  return true;
}

bool SemanticActions::FunctionRef(int call, int index, int& result, const Location& location) {
  const SemValue* base = ValueAt(call);
  const SemValue* position = ValueAt(index);
  if (!base || !position) return false;
  SemValue built;
  if (!builder->BuildFunctionRef(built, *base, *position, location))
    return Failed(location, "BuildFunctionRef");
  Replace(2, built, result);
  return true;
}

// The topmost `count` values in the order they were pushed: with 7 in use and a count of 3,
// indices 4, 5 and 6. A count above the stack's size is cut to it. The pointers serve only until
// the next push or pop.
std::vector<const SemValue*> SemanticActions::Arguments(size_t count) {
  std::vector<const SemValue*> arguments;
  size_t used = symbols->valuePool.Used();
  if (count > used) count = used;
  for (size_t i = used - count; i < used; ++i) arguments.push_back(symbols->valuePool.At(i));
  return arguments;
}

bool SemanticActions::Call(const APIInfo* record, int& result, const Location& location) {
  // The last entry belongs to the call being finished, and entries below it to calls still open
  // around it. It is removed only once the call is written.
  size_t count = argCounts.empty() ? 0 : static_cast<size_t>(argCounts.back());
  // The catalogue's bounds, where it gives them (-1 leaves a side open).
  if (record && ((record->min_args >= 0 && count < static_cast<size_t>(record->min_args)) ||
                 (record->max_args >= 0 && count > static_cast<size_t>(record->max_args)))) {
    Report(location, ErrorId::WrongArgCount, record->name.c_str());
    return false;
  }
  std::vector<const SemValue*> arguments = Arguments(count);
  // Outside per-bar code a number parameter cannot take a series: the script
  // would pass a block where the built-in wants a number.
  const bool perBar = builder->ifNesting + builder->loopNesting > 0;
  for (size_t i = 0; record && !perBar && i < arguments.size() && i < record->params.size(); ++i) {
    const int type = record->params[i].type;
    if ((type == kParamInt || type == kParamDouble) && (arguments[i]->flags & kKindMask) == kKindSeries) {
      Report(location, ErrorId::WrongParamType, record->name.c_str());
      return false;
    }
  }
  // A text goes only where a text is taken, and only a text goes there.
  for (size_t i = 0; record && i < arguments.size() && i < record->params.size(); ++i) {
    const bool text = record->params[i].type == kParamText;
    // Refuses both mismatches at once: a text for a non-text parameter and a non-text for a text
    // parameter. Arguments beyond the record's parameter list are not compared.
    if (text != ((arguments[i]->flags & kFlagString) != 0)) {
      Report(location, ErrorId::WrongParamType, record->name.c_str());
      return false;
    }
  }
  SemValue built;
  // A call that cannot be written fails the translation.
  if (!record || !builder->BuildCall(built, *record, arguments, location))
    return Failed(location, "BuildCall");
  if (!argCounts.empty()) argCounts.pop_back();
  // Pops the number of arguments collected; a call with none just pushes its value.
  Replace(arguments.size(), built, result);
  // Entered after the call succeeded, and as a pointer, so the catalogue record must outlive the
  // set.
  symbols->calledApis.insert(record);
  return true;
}

bool SemanticActions::FunctionCall(const APIInfo* record, int& result, const Location& location) {
  return Call(record, result, location);
}

bool SemanticActions::IsDrawingCall(const APIInfo* record) const {
  return record && (record->flags & kCallDrawKey);
}

// Like FunctionCall, but counts drawings in `drawCalls` on the way; checks and text come from the
// same Call.
bool SemanticActions::ProcedureCall(const APIInfo* record, int& result, const Location& location) {
  if (IsDrawingCall(record)) ++drawCalls;
  return Call(record, result, location);
}

bool SemanticActions::Data2Call(const APIInfo* record, int& result, const Location& location) {
  SemValue built;
  if (!record || !builder->BuildCall(built, *record, {}, location))
    return Failed(location, "BuildCall");
  // There are no arguments on the stack and no entry in `argCounts` for this form, so the value is
  // pushed without popping.
  result = symbols->valuePool.Push(built);
  symbols->calledApis.insert(record);
  return true;
}

bool SemanticActions::QuoteCall(int quote, int& result, const Location& location) {
  // A quoted reference has no Lua form: a value built on it would make a
  // script that does not load, so the translation fails here.
  if (const SemValue* value = ValueAt(quote)) builder->BuildQuote(*value);
  result = -1;
  return Failed(location, "BuildQuote");
}

bool SemanticActions::StringConcat(int left, int right, int& result, const Location& location) {
  const SemValue* a = ValueAt(left);
  const SemValue* b = ValueAt(right);
  if (!a || !b) return false;
  // The result takes the left side's flags, so a chain of joins stays a text when it starts with
  // one.
  SemValue built{a->text + ".." + b->text, a->flags};
  if ((b->flags & kKindMask) == kKindSeries) {
    // Outside loops a series has no one value to join to the text.
    if (builder->ifNesting + builder->loopNesting == 0) {
      Report(location, ErrorId::TypeMismatch);
      return false;
    }
    // Per-bar code reads the series at the current bar: a right side X is written as
    // X.data[current].
    built.text += ".data[current]";
  }
  Replace(2, built, result);
  return true;
}

// The first assignment to an unknown name creates its symbol; later ones must agree with it on
// text or number. OutputStatement uses this too, to bind an output's expression to its variable.
bool SemanticActions::Assign(int target, int value, int& result, const Location& location) {
  SemValue* name = ValueAt(target);
  const SemValue* assigned = ValueAt(value);
  if (!name || !assigned) return false;
  SemValue* symbol = symbols->FindSymbol(name->text);
  if (symbol) {
    if ((assigned->flags & kFlagString) != (symbol->flags & kFlagString)) {
      Report(location, ErrorId::TypeMismatch);
      return false;
    }
    // OutputStatement marks the expression before it calls this; passing the mark on to the symbol
    // is what lets HasOutput and the output count find it.
    if (assigned->flags & kFlagOutput) symbol->flags |= kFlagOutput;
  } else {
    // Only the kind and properties of the value make a variable.
    uint16_t flags = assigned->flags & ~(kFlagLogicNumber | kFlagBoolean | kFlagNoValue);
    // A new variable that is not a text is entered as an assigned series, even if its value is a
    // plain number.
    if (!(assigned->flags & kFlagString)) flags |= kFlagAssigned | kKindSeries;
    symbol = symbols->symbolPool.At(static_cast<size_t>(symbols->symbolPool.Push(name->text, flags)));
  }
  // BuildAssign gets the target as a value, so the symbol's flags are copied to it first;
  // otherwise it would not see the kind of variable it writes.
  name->flags = symbol->flags;

  SemValue built;
  if (assigned->flags & kFlagString) {
    built.text = LuaName(name->text) + "=" + assigned->text + "\n";
    builder->AddLineRecord(built.text, location);
  } else if (!builder->BuildAssign(built, *name, *assigned, location)) {
    return Failed(location, "BuildAssign");
  }
  Replace(2, built, result);
  return true;
}

bool SemanticActions::ArrayAssign(int name, int index, int value, int& result,
                                  const Location& location) {
  const SemValue* array = ValueAt(name);
  const SemValue* position = ValueAt(index);
  const SemValue* assigned = ValueAt(value);
  if (!array || !position || !assigned) return false;
  // The element's type comes from the symbol, not from the value on the stack. An unknown name is
  // reported before a non-array, and that before a type mismatch.
  const SemValue* symbol = symbols->FindSymbol(array->text);
  if (!symbol) {
    Report(location, ErrorId::UndefinedVariable, array->text.c_str());
    return false;
  }
  if ((symbol->flags & kKindMask) != kKindArray) {
    Report(location, ErrorId::NotArray, array->text.c_str());
    return false;
  }
  if ((symbol->flags & kFlagString) != (assigned->flags & kFlagString)) {
    Report(location, ErrorId::TypeMismatch);
    return false;
  }
  SemValue built;
  if (assigned->flags & kFlagString) {
    if (!builder->BuildStrArrayAssign(built, *array, *position, *assigned, location))
      return Failed(location, "BuildStrArrayAssign");
  } else if (!builder->BuildArrayAssign(built, *array, *position, *assigned, location)) {
    return Failed(location, "BuildArrayAssign");
  }
  // Array name, index and assigned value are the three topmost values here.
  Replace(3, built, result);
  return true;
}

}  // namespace exprfront
