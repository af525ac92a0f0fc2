// Semantic actions of statements: outputs and their modifiers, reference
// lines, BREAK, IF, WHILE, FOR, BEGIN ... END and the program's sections.
#include <cstdlib>

#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/grammar/semantic_actions_internal.h"
#include "exprfront/scanner/token_internal.h"

namespace exprfront {

namespace {

// Output statements the symbol table can hold, although the message says 32.
constexpr int kMaxOutputs = 128;
// Bytes, not characters: in GBK a Chinese character takes two, so seven of them (14 bytes) fit and
// eight do not.
constexpr size_t kMaxNameBytes = 15;

// How one modifier slot starts and what a second use means. `initial` doubles as the sign that the
// modifier has not been given yet.
struct ModifierRule {
  const char* initial;
  ErrorId repeated;  // ErrorId::Count: any number is accepted
};

// By modifier code 1 to 10.
const ModifierRule kModifierRules[TextBuilder::kSlotCount] = {
    {"", ErrorId::DuplicateOutputName},  {"-1", ErrorId::TooManyColors},
    {"-1", ErrorId::TooManyLineTypes},   {"-1", ErrorId::TooManyLineThick},
    {"-1", ErrorId::TooManyLayers},      {"-1", ErrorId::TooManyPrecis},
    {"0", ErrorId::Count},               {"0", ErrorId::Count},
    {"0", ErrorId::TooManyMoves},        {"-1", ErrorId::TooManyEnterPos},
};

}  // namespace

// Brings slots and builder back to the unset state together; if one kept old values, a modifier of
// one statement would show up in the next.
void SemanticActions::ResetModifiers() {
  for (int i = 0; i < TextBuilder::kSlotCount; ++i) slots[i] = kModifierRules[i].initial;
  builder->ResetLineTypes();
}

// Takes one modifier word off the stack and keeps it in its slot. It leaves no value, hence a
// result of -1.
bool SemanticActions::Modifier(int word, int code, int& result, const Location& location) {
  result = -1;
  const SemValue* value = ValueAt(word);
  // Codes start at 1 and slots at 0, so the range is checked before code - 1 is used as an index.
  if (!value || code < 1 || code > TextBuilder::kSlotCount) return false;
  const ModifierRule& rule = kModifierRules[code - 1];
  std::string& slot = slots[code - 1];
  if (rule.repeated == ErrorId::Count) {
    // Words of these slots add up: "0", then A and B, gives "0 | A | B". The other slots take one
    // word and report a second.
    slot += " | " + value->text;
  } else if (slot != rule.initial) {
    Report(location, rule.repeated);
    return false;
  } else {
    slot = value->text;
  }
  SemValue scratch;
  if (!builder->BuildLineType(code, *value, scratch, location)) return Failed(location, "BuildLineType");
  symbols->valuePool.Pop();
  return true;
}

bool SemanticActions::SimpleStatement(int statement, int& result, const Location& location) {
  // An empty statement gets an empty value, so that Compose has exactly one to pop and does not
  // take an earlier statement's.
  if (!ValueAt(statement)) statement = symbols->valuePool.Push(SemValue{});
  // The series calls of a procedure's arguments come first.
  return Compose(1, builder->TakeMarks() + ValueAt(statement)->text + "\n", result, location);
}

bool SemanticActions::BreakStatement(int& result, const Location& location) {
  // An odd depth means the innermost loop is still reading its condition: 2 is the body of one
  // loop and passes, 3 is the condition of a loop inside it and is reported.
  if (loopDepth <= 0 || loopDepth % 2 != 0) {
    Report(location, ErrorId::BreakOutsideLoop);
    return false;
  }
  // In a block of its own: Lua takes "break" only as a block's last statement.
  result = symbols->valuePool.Push(SemValue{"do break end", 0});
  builder->AddLineRecord(ValueAt(result)->text, location);
  return true;
}

bool SemanticActions::BlockNestingAllowed(const Location& location) {
  // loopDepth counts one for a loop whose condition is read, two once it is.
  if (ifDepth + (loopDepth + 1) / 2 <= kMaxNesting) return true;
  Report(location, ErrorId::StackOverflow);
  return false;
}

// Looks at the symbols, not at the text, so it sees outputs once Assign has marked their
// variables.
bool SemanticActions::HasOutput() const {
  for (size_t i = 0; i < symbols->symbolPool.Used(); ++i)
    if (symbols->symbolPool.At(i)->flags & kFlagOutput) return true;
  return false;
}

// Names the expression, assigns it to a variable and writes the output, leaving one value with
// both texts. Plot comes here as well. All checks run before Assign, which may create the symbol.
bool SemanticActions::OutputStatement(int expression, int name, int& result,
                                      const Location& location) {
  result = -1;
  int outputs = 0;
  for (size_t i = 0; i < symbols->symbolPool.Used(); ++i)
    if (symbols->symbolPool.At(i)->flags & kFlagOutput) ++outputs;
  if (outputs >= kMaxOutputs) {
    Report(location, ErrorId::TooManyOutputExprs);
    return false;
  }
  if (!ValueAt(expression)) return false;
  // Assign pops two values, so an output without a name still needs one on the stack.
  if (!ValueAt(name)) name = symbols->valuePool.Push(SemValue{});
  SemValue* target = ValueAt(name);
  const SemValue* existing = symbols->FindSymbol(target->text);
  // A name serves one output only; a variable that is assigned but not yet an output may still
  // become one.
  if (existing && (existing->flags & kFlagOutput)) {
    Report(location, ErrorId::AssignAsCompare, target->text.c_str());
    return false;
  }
  // A number of the INPUT or VARIABLE section, or of the caller, has no
  // block to show as a line.
  if (existing && (existing->flags & kKindMask) == kKindScalar && !(existing->flags & kFlagString)) {
    Report(location, ErrorId::TypeMismatch);
    return false;
  }
  if (target->text.size() > kMaxNameBytes) {
    Report(location, ErrorId::NameTooLong, target->text.c_str());
    return false;
  }
  // Taken before the name is filled in: an unnamed output keeps an empty title while its variable
  // becomes "tmp0", "tmp1" and so on.
  const std::string title = target->text;
  if (target->text.empty()) target->text = "tmp" + NumberText(symbols->tmpCount++);
  const std::string variable = target->text;
  // Read now because Assign pops the expression, and a newly made symbol does not keep this flag.
  const bool noValue = ValueAt(expression)->flags & kFlagNoValue;
  ValueAt(expression)->flags |= kFlagOutput;

  int assignment = -1;
  if (!Assign(name, expression, assignment, location)) return false;
  SemValue output;
  // Inside per-bar code a drawing has no value to write as an output.
  const bool written = !(noValue && builder->ifNesting + builder->loopNesting > 0);
  if (!builder->BuildOutput(variable, output, title, location, written)) return false;
  int pushed = symbols->valuePool.Push(output);
  // The assignment must come first in the script, since the output text refers to the variable it
  // sets.
  return Concat(assignment, pushed, result);
}

bool SemanticActions::Plot(int expression, int& result, const Location& location) {
  int name = -1;
  const std::string& quoted = slots[TextBuilder::kOutputName];
  if (!quoted.empty()) {
    // Drops the first and last character, the quotes: 'ABC' becomes ABC. A text shorter than two
    // characters gives an empty name.
    std::string inner = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
    // Pushed above the expression, so that the two are the topmost values OutputStatement expects.
    name = symbols->valuePool.Push(SemValue{inner, 0});
  }
  return OutputStatement(expression, name, result, location);
}

// Uses the last `listCount` values as levels and pops them; the statement itself leaves no value.
bool SemanticActions::RefLine(const Location& location) {
  size_t count = static_cast<size_t>(listCount);
  std::vector<const SemValue*> levels = Arguments(count);
  // Compares neighbours from the top down: three levels give the pairs 1-2 and 0-1, and fewer than
  // two give none. The order must be strictly rising, so 20, 80, 80 is reported.
  for (size_t i = levels.size(); i-- > 1;) {
    if (!(std::strtod(levels[i - 1]->text.c_str(), nullptr) <
          std::strtod(levels[i]->text.c_str(), nullptr))) {
      Report(location, ErrorId::PositionsUnordered);
      return false;
    }
  }
  std::string scratch;
  builder->BuildRefLine(scratch, levels, location);
  // Popped only after BuildRefLine, because `levels` points into the pool.
  for (size_t i = 0; i < levels.size(); ++i) symbols->valuePool.Pop();
  return true;
}

// Half of an IF: the text opens with "then" but has neither condition nor closing "end".
// IfStatement passes it to BuildIf together with the condition.
bool SemanticActions::Then(int statement, int& result, const Location& location) {
  const SemValue* value = ValueAt(statement);
  if (!value) return false;
  return Compose(1, "then \n" + value->text, result, location);
}

bool SemanticActions::ThenElse(int first, int second, int& result, const Location& location) {
  const SemValue* a = ValueAt(first);
  const SemValue* b = ValueAt(second);
  if (!a || !b) return false;
  // Newlines around "else" keep it apart from both branches, whatever their texts end with.
  return Compose(2, "then \n" + a->text + "\nelse\n" + b->text, result, location);
}

bool SemanticActions::IfStatement(int condition, int part, int& result, const Location& location) {
  const SemValue* test = ValueAt(condition);
  const SemValue* branches = ValueAt(part);
  if (!test || !branches) return false;
  SemValue built;
  if (!builder->BuildIf(built, *test, *branches, location)) return Failed(location, "BuildIf");
  // Condition and branches are popped together, so nothing may be left on the stack between or
  // above them.
  Replace(2, built, result);
  return true;
}

bool SemanticActions::WhileStatement(int condition, int body, int& result,
                                     const Location& location) {
  const SemValue* test = ValueAt(condition);
  const SemValue* statement = ValueAt(body);
  if (!test || !statement) return false;
  SemValue built;
  if (!builder->BuildWhile(built, *test, *statement, location)) return Failed(location, "BuildWhile");
  Replace(2, built, result);
  return true;
}

// Name, both limits and the body must be the four topmost values. `downto` only passes through to
// the builder, which writes the direction.
bool SemanticActions::ForStatement(int variable, int from, int to, int body, bool downto,
                                   int& result, const Location& location) {
  const SemValue* name = ValueAt(variable);
  const SemValue* first = ValueAt(from);
  const SemValue* last = ValueAt(to);
  const SemValue* statement = ValueAt(body);
  if (!name || !first || !last || !statement) return false;
  SemValue built;
  if (!builder->BuildFor(built, *name, *first, *last, *statement, downto, location))
    return Failed(location, "BuildFor");
  Replace(4, built, result);
  return true;
}

bool SemanticActions::Compound(int list, int& result, const Location& location) {
  const SemValue* value = ValueAt(list);
  if (!value) return false;
  // The "do ... end" keeps the statements one Lua block, which may stand wherever a single
  // statement may.
  return Compose(1, "do\n" + value->text + "\nend\n", result, location);
}

// Appends in place, so the first value keeps its handle and flags and the second one's flags are
// lost. The second must be the topmost value: with handles 4 and 5, 5 is popped and 4 returned.
bool SemanticActions::Concat(int first, int second, int& result) {
  SemValue* a = ValueAt(first);
  const SemValue* b = ValueAt(second);
  if (!a || !b) return false;
  a->text += b->text;
  symbols->valuePool.Pop();
  result = first;
  return true;
}

void SemanticActions::Hoist(int statement) {
  SemValue* value = ValueAt(statement);
  // Inside per-bar code the hoisted calls stay with the builder, to be taken by an enclosing
  // statement that ends outside it.
  if (!value || builder->ifNesting + builder->loopNesting > 0) return;
  value->text.insert(0, builder->TakeHoisted());
  // Runs second so that the mark is made from the text with the hoisted calls in it and stands
  // before them: mark, calls, statement.
  value->text.insert(0, builder->SectionMark(value->text));
}

// Copies a finished section to the end of the script's main text. A handle of -1 adds nothing, and
// the value stays on the stack.
void SemanticActions::AppendSection(int handle) {
  if (const SemValue* value = ValueAt(handle)) builder->mainText += value->text + "\n";
}

}  // namespace exprfront
