// Semantic actions of the INPUT and VARIABLE sections.
#include <cstdlib>

#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/grammar/semantic_actions_internal.h"

namespace exprfront {

// Rewraps the list's text unchanged: Compose pops the one value and pushes it again with its flags
// cleared, and records the text under this rule's location.
bool SemanticActions::ParamPart(int list, int& result, const Location& location) {
  const SemValue* value = ValueAt(list);
  if (!value) return false;
  return Compose(1, value->text, result, location);
}

// Both texts are joined with one newline before Compose pops them, so the two handles are dead
// afterwards and only `result` may be used.
bool SemanticActions::JoinList(int first, int second, int& result, const Location& location) {
  const SemValue* a = ValueAt(first);
  const SemValue* b = ValueAt(second);
  if (!a || !b) return false;
  return Compose(2, a->text + "\n" + b->text, result, location);
}

// Expects the name on the value stack with its numbers above it in `paramNumbers`, the default
// value first. An empty `paramNumbers` fails without a report here.
bool SemanticActions::ParamDef(int name, int& result, const Location& location) {
  const SemValue* parameter = ValueAt(name);
  if (!parameter || paramNumbers.empty()) return false;
  // Copied because the pushes and pops below work on the pool that holds the parameter's value.
  const std::string text = parameter->text;
  const SemValue* existing = symbols->FindSymbol(text);
  // A name the caller supplied carries kFlagParameter and may be defined here; any other known
  // name is a duplicate.
  if (existing && !(existing->flags & kFlagParameter)) {
    Report(location, ErrorId::DuplicateVariable, text.c_str());
    return false;
  }
  // Indexed by the count so far minus one: with only the default given, size 1 adds "0" as
  // minimum, then "100" as maximum and "1" as step.
  static const char* const kMissing[] = {"0", "100", "1"};
  while (paramNumbers.size() < 4)
    paramNumbers.push_back(symbols->valuePool.Push(kMissing[paramNumbers.size() - 1], kFlagNumeric));
  SemValue* value = ValueAt(paramNumbers[0]);
  SemValue* minimum = ValueAt(paramNumbers[1]);
  SemValue* maximum = ValueAt(paramNumbers[2]);
  SemValue* step = ValueAt(paramNumbers[3]);
  if (!value || !minimum || !maximum || !step) return false;
  // Compared as the numbers they are, fractions too.
  auto number = [](const SemValue* v) { return std::strtod(v->text.c_str(), nullptr); };
  // A default outside its bounds widens them instead of being refused: 150 with the missing bounds
  // filled in turns 0..100 into 0..150, and -5 gives -5..100.
  if (number(value) < number(minimum)) minimum->text = value->text;
  if (number(value) > number(maximum)) maximum->text = value->text;
  if (number(minimum) > number(maximum) || number(value) < number(minimum) ||
      number(value) > number(maximum) || number(step) <= 0) {
    Report(location, ErrorId::ParamRange, text.c_str());
    return false;
  }
  // The flags are overwritten, not added to, which drops kFlagParameter: a second definition of
  // the same name then ends in the duplicate report above.
  if (SemValue* symbol = symbols->FindSymbol(text))
    symbol->flags = kFlagNumeric;
  else
    symbols->symbolPool.Push(text, kFlagNumeric);
  // Only the default value reaches the script; the bounds and the step serve the checks and are
  // popped with the rest.
  SemValue built{LuaName(text) + " = " + value->text, 0};
  builder->AddLineRecord(built.text, location);
  // The name and the four numbers are the topmost values.
  Replace(5, built, result);
  return true;
}

bool SemanticActions::VarDeclare(int list, int& result, const Location& location) {
  const SemValue* value = ValueAt(list);
  if (!value) return false;
  return Compose(1, value->text + "\n", result, location);
}

// The symbol is entered only after the duplicate check, and Compose then replaces name and value
// by one Lua assignment.
bool SemanticActions::VarDef(int name, int value, int& result, const Location& location) {
  const SemValue* variable = ValueAt(name);
  const SemValue* initial = ValueAt(value);
  if (!variable || !initial) return false;
  if (symbols->FindSymbol(variable->text)) {
    Report(location, ErrorId::DuplicateVariable, variable->text.c_str());
    return false;
  }
  // The initial value alone decides the variable's type, which Assign later holds every assignment
  // to.
  bool text = initial->flags & kFlagString;
  symbols->symbolPool.Push(variable->text, text ? kFlagString : kFlagNumeric);
  return Compose(2, LuaName(variable->text) + " = " + initial->text, result, location);
}

bool SemanticActions::ArrayVarDef(int name, int size, int value, int& result,
                                  const Location& location) {
  const SemValue* variable = ValueAt(name);
  const SemValue* count = ValueAt(size);
  const SemValue* initial = ValueAt(value);
  if (!variable || !count || !initial) return false;
  if (symbols->FindSymbol(variable->text)) {
    Report(location, ErrorId::DuplicateVariable, variable->text.c_str());
    return false;
  }
  // The table must exist before it is filled, so the empty constructor comes first and
  // BuildArrayFill is handed the same text to extend.
  std::string text = LuaName(variable->text) + " = { }\n";
  builder->BuildArrayFill(text, variable->text, count->text, initial->text);
  bool isText = initial->flags & kFlagString;
  symbols->symbolPool.Push(variable->text, isText ? (kFlagString | kKindArray) : (kFlagNumeric | kKindArray));
  return Compose(3, text, result, location);
}

}  // namespace exprfront
