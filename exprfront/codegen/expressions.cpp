// Operators, element access, assignments, array filling and the WHILE, IF and
// FOR statements, with the loop over all bars around the outermost of them.
#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/codegen/text_builder_internal.h"

namespace exprfront {

namespace {

bool IsSeries(uint16_t flags) { return (flags & kKindMask) == kKindSeries; }
bool IsScalar(uint16_t flags) { return (flags & kKindMask) == kKindScalar; }

struct Operator {
  const char* text;
  const char* function;
};

// By operator code 1 to 12.
const Operator kOperators[] = {
    {" or ", "OR"}, {" and ", "AND"}, {" == ", "EQ"}, {" ~= ", "NEQ"},
    {">", "GT"},    {"<", "LT"},      {" >= ", "GTEQ"}, {" <= ", "LTEQ"},
    {"+", "PLUS"},  {"-", "MINUS"},   {"*", "MUL"},   {"/", "DIV"},
};

// The value at the current bar: a series is read at `current`.
std::string BarText(const SemValue& value) {
  return IsSeries(value.flags) ? value.text + ".data[current]" : value.text;
}

// A bar value as the operand of a number operator: a per-bar logical result
// gets parentheses, a Lua boolean becomes 1 or 0.
std::string NumberOperand(const SemValue& value) {
  if (value.flags & kFlagBoolean) return "(" + value.text + " and 1 or 0)";
  if (value.flags & kFlagLogicNumber) return "(" + value.text + ")";
  return BarText(value);
}

// A bar value as a Lua boolean: numbers are true when not 0.
std::string BooleanOperand(const SemValue& value) {
  if (value.flags & kFlagBoolean) return value.text;
  return "(" + BarText(value) + ")~=0";
}

// A value that names a block another name can reach (a variable or a
// once-per-run value) must be copied before a variable takes it; a call's
// fresh result need not.
bool NamesBlock(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (end - begin >= 2 && text[begin] == '(' && text[end - 1] == ')') ++begin, --end;
  return begin < end && text.find('(', begin) >= end;
}

// "a" "-" "-b" would open a Lua comment.
std::string Join(const std::string& left, const char* op, const std::string& right) {
  std::string text = left + op;
  if (!text.empty() && text.back() == '-' && !right.empty() && right.front() == '-') text += ' ';
  return text + right;
}

}  // namespace

std::string BarValue(const SemValue& value) { return NumberOperand(value); }

std::set<std::string> TextBuilder::ConditionValidity(const SemValue& condition) const {
  // The runtime's IF computes from the calculation start on.
  std::set<std::string> valid = OperandValidity(condition);
  if (!valid.empty()) valid.insert("current>=" + std::string(kCalcStart));
  return valid;
}

std::string TextBuilder::ConditionText(const SemValue& condition) {
  // A number is true as the runtime's IF takes it: more than 1e-06 from 0.
  if (condition.flags & kFlagBoolean) return condition.text;
  usesTruth = true;
  return std::string(kTruthHelper) + "(" + NumberOperand(condition) + ")";
}

bool TextBuilder::BuildLogicExp(SemValue& result, const SemValue& left, int op,
                                const SemValue& right, const Location& location) {
  if (op < 1 || op > 12) return false;
  const Operator& info = kOperators[op - 1];
  const bool logical = op <= 2;
  const bool comparison = op >= 3 && op <= 8;
  const bool condition = !wholeSeries && ifNesting % 2 == 1;

  if (condition || PerBar()) {
    if (logical) {
      std::string text = BooleanOperand(left) + info.text + BooleanOperand(right);
      if (condition) {
        result.text = text;
        result.flags = kFlagBoolean;
      } else {
        result.text = "(" + text + ") and 1 or 0";
        result.flags = kFlagNumeric | kFlagLogicNumber;
      }
    } else if (op == 12) {
      // A divisor within 6e-08 of 0 gives 0, as the runtime's DIV does.
      usesDivision = true;
      result.text =
          std::string(kDivisionHelper) + "(" + NumberOperand(left) + ", " + NumberOperand(right) + ")";
      result.flags = kFlagNumeric;
    } else {
      result.text = Join(NumberOperand(left), info.text, NumberOperand(right));
      if (comparison && condition) {
        result.flags = kFlagBoolean;
      } else if (comparison) {
        result.text += " and 1 or 0";
        result.flags = kFlagNumeric | kFlagLogicNumber;
      } else {
        // Arithmetic stays a number, also inside a condition.
        result.flags = kFlagNumeric;
      }
    }
    result.recipe = Node(BarRecipe::kOperator, op, nullptr, {&left, &right});
    AddLineRecord(result.text, location);
    return true;
  }

  const APIInfo* api = Lookup(info.function);
  if (!api) return false;
  return BuildCall(result, *api, {&left, &right}, location);
}

bool TextBuilder::BuildUminus(SemValue& result, const SemValue& operand, const Location& location) {
  if (IsSeries(operand.flags)) {
    const APIInfo* api = Lookup("MUL");
    if (!api) return false;
    SemValue minusOne{"-1", kFlagNumeric};
    if (!BuildCall(result, *api, {&operand, &minusOne}, location)) return false;
    result.flags = operand.flags;
    return true;
  }
  result.text = Join("", "-", operand.text);
  result.flags = operand.flags;
  if (PerBar()) result.recipe = Node(BarRecipe::kMinus, 0, nullptr, {&operand});
  AddLineRecord(result.text, location);
  return true;
}

bool TextBuilder::BuildPecent(SemValue& result, const SemValue& operand, const Location& location) {
  if (IsSeries(operand.flags)) {
    const APIInfo* api = Lookup("DIV");
    if (!api) return false;
    SemValue hundred{"100", kFlagNumeric};
    if (!BuildCall(result, *api, {&operand, &hundred}, location)) return false;
    result.flags = operand.flags;
    return true;
  }
  result.text = "(" + operand.text + ")/100";
  result.flags = operand.flags;
  if (PerBar()) result.recipe = Node(BarRecipe::kPercent, 0, nullptr, {&operand});
  AddLineRecord(result.text, location);
  return true;
}

bool TextBuilder::BuildFunctionRef(SemValue& result, const SemValue& base, const SemValue& index,
                                   const Location&) {
  if (!IsSeries(base.flags) || !IsScalar(index.flags)) return false;
  result.text = base.text + ".data[" + index.text + "]";
  result.flags = base.flags & ~kKindSeries;
  return true;
}

bool TextBuilder::BuildBrac(SemValue& result, const SemValue& name, const SemValue& index,
                            const Location& location) {
  result.text = LuaName(name.text) + "[" + index.text + "]";
  result.flags = name.flags & ~kKindArray;
  auto element = elementKinds.find(result.text);
  if (element != elementKinds.end()) result.flags = element->second;
  AddLineRecord(result.text, location);
  return true;
}

std::string TextBuilder::FillText(const std::string& luaName, uint16_t flags,
                                  const SemValue& value, const Location& location, bool& ok) {
  // Filled in place: the variable keeps its block and the block's finaliser.
  SemValue block{luaName, flags};
  std::string text;
  ok = CallHelper(text, "FillMem", {&block, &value}, location);
  return text + "\n";
}

std::string TextBuilder::CloneText(const SemValue& value, const Location& location, bool& ok) {
  // A variable gets a block of its own: writing into it per bar must not
  // change the block it was assigned from.
  if (!NamesBlock(value.text)) return value.text + "\n";
  std::string text;
  ok = CallHelper(text, "CloneMem", {&value}, location);
  return text + "\n";
}

bool TextBuilder::BuildAssign(SemValue& result, SemValue& target, const SemValue& value,
                              const Location& location) {
  const std::string luaName = LuaName(target.text);
  bool ok = true;
  if (PerBar()) {
    if (target.flags & kFlagAssigned) {
      pendingBlocks.push_back(luaName);
      target.flags &= ~kFlagAssigned;
      if (SemValue* symbol = symbols->FindSymbol(target.text)) symbol->flags = target.flags;
    }
    assignedInRegion.insert(luaName);
    // A value that is none (a drawing) leaves the variable as it was.
    if (value.flags & kFlagNoValue)
      result.text = TakeMarks();
    else
      result.text = TakeMarks() + BarText(SemValue{luaName, target.flags}) + "=" +
                    Guarded(value, BarText(value)) + "\n";
  } else if (!IsScalar(value.flags) && !IsSeries(value.flags)) {
    return false;
  } else if ((target.flags & kFlagAssigned) || IsSeries(target.flags)) {
    const bool first = target.flags & kFlagAssigned;
    if (first) {
      target.flags &= ~kFlagAssigned;
      if (SemValue* symbol = symbols->FindSymbol(target.text)) symbol->flags = target.flags;
    }
    if (IsScalar(value.flags)) {
      result.text = first ? DeclareBlock(luaName).first : std::string();
      result.text += FillText(luaName, target.flags, value, location, ok);
    } else {
      result.text = luaName + "=" + CloneText(value, location, ok);
    }
  } else if (IsSeries(value.flags)) {
    // A number of the VARIABLE section given a series is a series from here on.
    target.flags = static_cast<uint16_t>((target.flags & ~kKindMask) | kKindSeries);
    if (SemValue* symbol = symbols->FindSymbol(target.text)) symbol->flags = target.flags;
    result.text = luaName + "=" + CloneText(value, location, ok);
  } else {
    // A plain variable of the VARIABLE section.
    result.text = luaName + "=" + value.text + "\n";
  }
  if (!ok) return false;
  AddLineRecord(result.text, location);
  return true;
}

bool TextBuilder::BuildArrayAssign(SemValue& result, const SemValue& name, const SemValue& index,
                                   const SemValue& value, const Location& location) {
  const std::string key = LuaName(name.text) + "[" + index.text + "]";
  auto entry = elementKinds.find(key);
  const uint16_t element = entry == elementKinds.end() ? 0 : entry->second;
  bool ok = true;
  if (PerBar()) {
    assignedInRegion.insert(LuaName(name.text));
    result.text =
        TakeMarks() + BarText(SemValue{key, element}) + "=" + Guarded(value, BarText(value)) + "\n";
  } else if (!IsScalar(value.flags) && !IsSeries(value.flags)) {
    return false;
  } else if (IsScalar(element)) {
    result.text = key + "=" + (IsSeries(value.flags) ? CloneText(value, location, ok) : value.text + "\n");
    elementKinds[key] = value.flags;
  } else if (IsScalar(value.flags)) {
    result.text = FillText(key, element, value, location, ok);
  } else {
    result.text = key + "=" + CloneText(value, location, ok);
  }
  if (!ok) return false;
  AddLineRecord(result.text, location);
  return true;
}

bool TextBuilder::BuildStrArrayAssign(SemValue& result, const SemValue& name,
                                      const SemValue& index, const SemValue& value,
                                      const Location& location) {
  result.text = LuaName(name.text) + "[" + index.text + "]" + "=" + value.text + "\n";
  AddLineRecord(result.text, location);
  return true;
}

void TextBuilder::BuildArrayFill(std::string& text, const std::string& name,
                                 const std::string& size, const std::string& value) {
  text += "do\nlocal i = 0\nwhile(i < " + size + ") do\n" + LoopStepText() + LuaName(name) +
          "[i] = " + value + "\ni = i + 1" + "\nend\nend\n";
}

std::string TextBuilder::LoopStepText() {
  usesLoops = true;
  return "if " + std::string(kStepCount) + "<1 then " + kStepCount + "=" + kCancelCheck + "() end " +
         kStepCount + "=" + kStepCount + "-1\n";
}

std::string TextBuilder::BuildForText(const std::string& variable, const std::string& first,
                                      const std::string& last, const std::string& body,
                                      bool downto) {
  return "for " + variable + "=" + first + ", " + last + (downto ? ", -1" : "") + " do\n" +
         LoopStepText() + body + "\nend\n";
}

std::string TextBuilder::WrapBarLoop(const std::string& text) {
  std::string prefix;
  for (const std::string& name : pendingBlocks) prefix += DeclareBlock(name).first;
  pendingBlocks.clear();
  std::string drawings;
  drawings.swap(deferredDrawings);
  const std::set<std::string> assigned = assignedInRegion;
  std::string placed = PlaceSeriesCalls(text, prefix);
  std::string setup, top;
  placed = ResolveValidity(placed, assigned, setup, top);
  writtenPerBar.clear();
  seriesInLoop.clear();
  std::string loop = BuildForText("current", "0", "MAX_CYCLE-1", top + placed);
  // The loop's own locals end with it.
  if (!setup.empty()) loop = "do\n" + setup + loop + "end\n";
  return prefix + loop + drawings;
}

bool TextBuilder::BuildWhile(SemValue& result, const SemValue& condition, const SemValue& body,
                             const Location& location) {
  std::string test = ConditionText(condition);
  // A condition not yet valid at the bar does not hold.
  const std::set<std::string> validity = ConditionValidity(condition);
  const std::string valid = ValidityText(validity);
  if (ReadsCallSlot(validity))
    test = std::string(kKeepHelper) + "(" + test + ") and " + valid + " and " + kKeptValue;
  else if (!valid.empty())
    test = valid + " and (" + test + ")";
  std::string marks = TakeMarks();
  // A condition with series calls computes them before every test.
  if (marks.empty())
    result.text = "while(" + test + ")do\n" + LoopStepText() + body.text + "\nend\n";
  else
    result.text = "while true do\n" + LoopStepText() + marks + "if not (" + test + ") then break end\n" +
                  body.text + "\nend\n";
  if (Outermost()) result.text = WrapBarLoop(result.text);
  AddLineRecord(result.text, location);
  return true;
}

bool TextBuilder::BuildIf(SemValue& result, const SemValue& condition, const SemValue& branches,
                          const Location& location) {
  std::string test = ConditionText(condition);
  // A condition not yet valid at the bar takes neither branch, as the
  // runtime's IF computes nothing there.
  const std::set<std::string> validity = ConditionValidity(condition);
  const std::string valid = ValidityText(validity);
  if (ReadsCallSlot(validity))
    test = "if(" + std::string(kKeepHelper) + "(" + test + ") and " + valid + ")then\nif(" + kKeptValue +
           ")" + branches.text + "\nend\nend\n";
  else if (!valid.empty())
    test = "if(" + valid + ")then\nif(" + test + ")" + branches.text + "\nend\nend\n";
  else
    test = "if(" + test + ")" + branches.text + "\nend\n";
  result.text = TakeMarks() + test;
  if (Outermost()) result.text = WrapBarLoop(result.text);
  AddLineRecord(result.text, location);
  return true;
}

bool TextBuilder::BuildFor(SemValue& result, const SemValue& variable, const SemValue& first,
                           const SemValue& last, const SemValue& body, bool downto,
                           const Location& location) {
  // The loop runs once per bar, so a series bound is read at that bar.
  assignedInRegion.insert(LuaName(variable.text));
  result.text = BuildForText(LuaName(variable.text), BarText(first), BarText(last), body.text, downto);
  // Bounds not yet valid at the bar run no step.
  std::set<std::string> bounds = OperandValidity(first);
  for (const std::string& test : OperandValidity(last)) bounds.insert(test);
  const std::string valid = ValidityText(bounds);
  if (!valid.empty()) result.text = "if(" + valid + ")then\n" + result.text + "end\n";
  result.text = TakeMarks() + result.text;
  if (Outermost()) result.text = WrapBarLoop(result.text);
  AddLineRecord(result.text, location);
  return true;
}

std::pair<std::string, bool> TextBuilder::DeclareBlock(const std::string& luaName) {
  std::string text = luaName + " = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n";
  return {text, Lookup("AllocMem") != nullptr};
}

bool TextBuilder::BuildQuote(const SemValue&) { return true; }

bool TextBuilder::BuildRefLine(std::string& scratch, const std::vector<const SemValue*>& levels,
                               const Location& location) {
  refLines.clear();
  for (const SemValue* level : levels) {
    scratch += level->text;
    refLines.push_back(LeadingInt(level->text));
  }
  AddLineRecord(scratch, location);
  return true;
}

}  // namespace exprfront
