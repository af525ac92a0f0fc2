// The semantic work of the grammar's rules: checks, Lua text through the
// TextBuilder, and the value pool kept as a stack beside the parser's stack.
#pragma once

#include <string>
#include <vector>

#include "exprfront/codegen/text_builder_internal.h"
#include "exprfront/error_output.h"
#include "exprfront/errors_internal.h"
#include "exprfront/location_internal.h"
#include "exprfront/sem_value_internal.h"
#include "exprfront/symbol_table_internal.h"

namespace exprfront {

class SemanticActions {
 public:
  SemanticActions(SymbolTable* symbols, TextBuilder* builder, IErrorOutput* errors,
                  const char* sourceName);

  // Value handles are value-pool indices; -1 is no value. Every bool
  // operation has reported its error when it returns false.
  int TokenValue(int token);
  SemValue* ValueAt(int index);
  SemValue* FindVariable(int index);

  // Expressions and calls.
  bool Uminus(int operand, int& result, const Location& location);
  bool Percent(int operand, int& result, const Location& location);
  bool BinaryOp(int left, int op, int right, int& result, const Location& location);
  bool Operand(int operand, int& result, const Location& location);
  bool Paren(int operand, int& result, const Location& location);
  bool ArrayElement(int name, int index, int& result, const Location& location);
  bool FunctionRef(int call, int index, int& result, const Location& location);
  bool FunctionCall(const APIInfo* record, int& result, const Location& location);
  bool ProcedureCall(const APIInfo* record, int& result, const Location& location);
  bool Data2Call(const APIInfo* record, int& result, const Location& location);
  bool QuoteCall(int quote, int& result, const Location& location);
  bool StringConcat(int left, int right, int& result, const Location& location);
  bool Assign(int target, int value, int& result, const Location& location);
  bool ArrayAssign(int name, int index, int value, int& result, const Location& location);
  // Pops the value at `index` when it is the topmost one.
  void DropTopValue(int index);
  // A formula text in single quotes as a Lua string value.
  int StringValue(int token);

  // Statements.
  void ResetModifiers();
  bool Modifier(int word, int code, int& result, const Location& location);
  bool SimpleStatement(int statement, int& result, const Location& location);
  bool BreakStatement(int& result, const Location& location);
  bool OutputStatement(int expression, int name, int& result, const Location& location);
  bool Plot(int expression, int& result, const Location& location);
  bool RefLine(const Location& location);
  bool Then(int statement, int& result, const Location& location);
  bool ThenElse(int first, int second, int& result, const Location& location);
  bool IfStatement(int condition, int part, int& result, const Location& location);
  bool WhileStatement(int condition, int body, int& result, const Location& location);
  bool ForStatement(int variable, int from, int to, int body, bool downto, int& result,
                    const Location& location);
  bool Compound(int list, int& result, const Location& location);
  bool Concat(int first, int second, int& result);
  // Puts the calls written out while a statement outside loops was built in
  // front of the statement's text.
  void Hoist(int statement);
  void AppendSection(int handle);

  // Declarations.
  bool ParamPart(int list, int& result, const Location& location);
  bool JoinList(int first, int second, int& result, const Location& location);
  bool ParamDef(int name, int& result, const Location& location);
  bool VarDeclare(int list, int& result, const Location& location);
  bool VarDef(int name, int value, int& result, const Location& location);
  bool ArrayVarDef(int name, int size, int value, int& result, const Location& location);

  // Reports one error of the table at `location`.
  void Report(const Location& location, ErrorId id, const char* argument = nullptr);
  bool HasOutput() const;
  // False, with a report, once statement blocks nest deeper than a script may.
  bool BlockNestingAllowed(const Location& location);
  bool IsDrawingCall(const APIInfo* record) const;

  SymbolTable* symbols;
  TextBuilder* builder;
  IErrorOutput* errors;
  std::string sourceName = "formula";
  int loopDepth = 0;
  int ifDepth = 0;
  int listCount = 0;
  std::vector<int> paramNumbers;
  std::vector<int> argCounts;
  std::string slots[TextBuilder::kSlotCount];
  int drawCalls = 0;

 private:
  // Pops `count` values and pushes `result`; the new index goes to `index`.
  void Replace(size_t count, const SemValue& value, int& index);
  bool Failed(const Location& location, const char* method);
  bool Compose(size_t count, const std::string& text, int& result, const Location& location);
  std::vector<const SemValue*> Arguments(size_t count);
  bool Call(const APIInfo* record, int& result, const Location& location);
};

}  // namespace exprfront
