// The formula language: an LALR(1) grammar whose rules call the semantic
// actions. Every symbol carries one value: a value-pool index for
// nonterminals, a token-pool index or a catalogue record for tokens.
%require "3.8"
%language "c++"
%skeleton "lalr1.cc"
%define api.namespace {exprfront}
%define api.parser.class {Parser}
%define api.value.type {exprfront::SemanticValue}
%define api.location.type {exprfront::Location}
%define parse.error custom
%define parse.trace
%locations
%expect 1

%parse-param {exprfront::Driver& driver} {exprfront::SemanticActions& actions} {exprfront::IErrorOutput* errors}
%lex-param {exprfront::Driver& driver}

%code requires {
#include "exprfront/error_output.h"
#include "exprfront/location_internal.h"
#include "exprfront/semantic_value_internal.h"
namespace exprfront {
class Driver;
class SemanticActions;
}
}

%code {
#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/driver/driver.h"
#include "exprfront/grammar/semantic_actions_internal.h"
#include "exprfront/grammar/syntax_errors_internal.h"
#include "exprfront/scanner/formula_lexer_internal.h"

#define yylex driver.lexer->yylex
// Actions report at the token last read, never at the reduced span.
#define LOOKAHEAD yyla.location
#define CHECK(call) do { if (!(call)) YYERROR; } while (0)
#define FAIL(...) do { actions.Report(LOOKAHEAD, __VA_ARGS__); YYERROR; } while (0)
}

%initial-action {
  @$.begin.filename = @$.end.filename = actions.sourceName.c_str();
}

%token END_OF_FILE 0 "end of file"
%token FOR "for" TO "to" DOWNTO "downto" WHILE "while" END "end" DO "do" BEGIN_ "begin"
%token PLOT "plot" IF "if" THEN "then" ELSE "else"
%token tPROCEDURE_ID tFUNCTION_ID tSTRFUNC_ID tSPECIAL_ID tSTRID tID tSTRING tQUOTE
%token NUMBER "number" VARIBLE "varible" LBRACKET "[" RBRACKET "]" REFLINE "refline"
%token DATA2 "data2" DOT "."
%token COLOR "color" LINETYPE "linetype" LINETHICK "linethick" PRECIS "precis" ALIGN "align"
%token HIDEVAL "hideval" LAYER "layer" MOVE "move" ENTERPOS "enterpos"
%token COMMA "," COLON ":" ASSIGN ":=" BREAK "break" NEWLINE "\n" SEMICOLON ";"
%token LPAREN "(" RPAREN ")" INPUT "input"
%token OR_WORD "or" tOR AND_WORD "and" tAND EQ_SIGN "=" NE_SIGN "<>" tNE tEQU
%token GT_SIGN ">" LT_SIGN "<" GE_SIGN ">=" LE_SIGN "<=" tLTE tGTE tLT tGT
%token PLUS_SIGN "+" MINUS_SIGN "-" tMINUS tPLUS TIMES_SIGN "*" DIVIDE_SIGN "/" tDIV tMUL
%token PERCENT_SIGN "%" tPERCENT tUMINUS

%left "or" tOR
%left "and" tAND
%left "=" "<>" tNE tEQU
%left ">" "<" ">=" "<=" tLTE tGTE tLT tGT
%left "+" "-" tMINUS tPLUS
%left "*" "/" tDIV tMUL
%left "%" tPERCENT
%left tUMINUS

%start Program

%%

Program
  : param_part var_part statement_list "end of file" {
      if (!actions.HasOutput() && actions.drawCalls == 0) FAIL(ErrorId::NoOutput);
      actions.AppendSection($1.index);
      actions.AppendSection($2.index);
      actions.AppendSection($3.index);
      // A script LuaJIT would refuse is refused as too deeply nested.
      if (!actions.builder->WriteScript()) FAIL(ErrorId::StackOverflow);
      YYACCEPT;
    }
  ;

statement_end
  : ";"
  | not_semicolon { FAIL(ErrorId::MissingSemicolon, driver.lexer->YYText()); }
  ;

paren_end
  : ")"
  // A name where ")" belongs closes the list; its value leaves the stack, or
  // it would stand in the place of the list's last value.
  | var_name { actions.DropTopValue($1.index); }
  | "end of file"
  | ";" { FAIL(ErrorId::MissingRightParen, driver.lexer->YYText()); }
  ;

not_semicolon
  : var_name
  | "end of file" { $$.index = 0; }
  ;

number
  : "number" { $$.index = actions.TokenValue($1.index); }
  | tMINUS "number" {
      $2.index = actions.TokenValue($2.index);
      CHECK(actions.Uminus($2.index, $$.index, LOOKAHEAD));
    }
  ;

var_name
  : tID { $$.index = actions.TokenValue($1.index); }
  | tFUNCTION_ID { FAIL(ErrorId::ReservedName, $1.api->name.c_str()); }
  | tPROCEDURE_ID { FAIL(ErrorId::ReservedName, $1.api->name.c_str()); }
  | tSTRFUNC_ID { FAIL(ErrorId::ReservedName, $1.api->name.c_str()); }
  | "number" { FAIL(ErrorId::LiteralAsName); }
  | tSTRING { FAIL(ErrorId::LiteralAsName); }
  ;

param_part
  : %empty { $$.index = -1; }
  | "input" ":" param_list statement_end { CHECK(actions.ParamPart($3.index, $$.index, LOOKAHEAD)); }
  | "input" { FAIL(ErrorId::MissingColon, "PARAM"); }
  ;

param_list
  : param_list "," param_def {
      if (++actions.listCount > 16) FAIL(ErrorId::TooManyParams);
      CHECK(actions.JoinList($1.index, $3.index, $$.index, LOOKAHEAD));
    }
  | param_def { actions.listCount = 1; $$ = $1; }
  ;

param_def
  : var_name "(" param_data paren_end { CHECK(actions.ParamDef($1.index, $$.index, LOOKAHEAD)); }
  ;

param_data
  : param_data "," number {
      actions.paramNumbers.push_back($3.index);
      if (actions.paramNumbers.size() > 4) FAIL(ErrorId::ParamTooManyValues);
      $$.index = -1;
    }
  | number {
      actions.paramNumbers.clear();
      actions.paramNumbers.push_back($1.index);
      $$.index = -1;
    }
  ;

var_part
  : %empty { $$.index = -1; }
  | var_statements { $$ = $1; }
  ;

var_statements
  : var_statements var_declare { CHECK(actions.Concat($1.index, $2.index, $$.index)); }
  | var_declare { $$ = $1; }
  ;

var_declare
  : "varible" ":" var_list statement_end { CHECK(actions.VarDeclare($3.index, $$.index, LOOKAHEAD)); }
  | "varible" { FAIL(ErrorId::MissingColon, "variable"); }
  ;

var_list
  : var_list "," var_def { CHECK(actions.JoinList($1.index, $3.index, $$.index, LOOKAHEAD)); }
  | var_def { $$ = $1; }
  ;

var_def
  : var_name tEQU number { CHECK(actions.VarDef($1.index, $3.index, $$.index, LOOKAHEAD)); }
  | var_name tEQU tSTRING {
      $3.index = actions.StringValue($3.index);
      CHECK(actions.VarDef($1.index, $3.index, $$.index, LOOKAHEAD));
    }
  | var_name "[" number "]" tEQU number {
      CHECK(actions.ArrayVarDef($1.index, $3.index, $6.index, $$.index, LOOKAHEAD));
    }
  | var_name "[" number "]" tEQU tSTRING {
      $6.index = actions.StringValue($6.index);
      CHECK(actions.ArrayVarDef($1.index, $3.index, $6.index, $$.index, LOOKAHEAD));
    }
  | var_name "[" number "]" {
      // An array needs its initial value, as a plain variable needs its type.
      const SemValue* name = actions.ValueAt($1.index);
      FAIL(ErrorId::VariableWithoutType, name ? name->text.c_str() : "");
    }
  | var_name {
      const SemValue* name = actions.ValueAt($1.index);
      FAIL(ErrorId::VariableWithoutType, name ? name->text.c_str() : "");
    }
  ;

statement_list
  : statement_list statement {
      actions.ResetModifiers();
      actions.Hoist($2.index);
      CHECK(actions.Concat($1.index, $2.index, $$.index));
    }
  | statement { actions.ResetModifiers(); actions.Hoist($1.index); $$ = $1; }
  ;

statement
  : simple_statement statement_end { CHECK(actions.SimpleStatement($1.index, $$.index, LOOKAHEAD)); }
  | complex_statement { $$ = $1; }
  | "break" { CHECK(actions.BreakStatement($$.index, LOOKAHEAD)); }
  | ";" { CHECK(actions.SimpleStatement(-1, $$.index, LOOKAHEAD)); }
  ;

simple_statement
  : output_statement
  | assign_statement
  | procedure_statement
  | refline_statement { $$ = $1; }
  ;

output_statement
  : var_name ":" non_labeled_statement {
      CHECK(actions.OutputStatement($3.index, $1.index, $$.index, LOOKAHEAD));
    }
  | non_labeled_statement { CHECK(actions.OutputStatement($1.index, -1, $$.index, LOOKAHEAD)); }
  | "plot" "(" expression "," option_out_param paren_end {
      CHECK(actions.Plot($3.index, $$.index, LOOKAHEAD));
    }
  | "plot" "(" expression paren_end { CHECK(actions.Plot($3.index, $$.index, LOOKAHEAD)); }
  ;

assign_statement
  : tID ":=" expr_rvalue {
      $1.index = actions.TokenValue($1.index);
      CHECK(actions.Assign($1.index, $3.index, $$.index, LOOKAHEAD));
    }
  | tSTRID ":=" expr_rvalue {
      $1.index = actions.TokenValue($1.index);
      CHECK(actions.Assign($1.index, $3.index, $$.index, LOOKAHEAD));
    }
  | tID "[" expression "]" ":=" expr_rvalue {
      $1.index = actions.TokenValue($1.index);
      CHECK(actions.ArrayAssign($1.index, $3.index, $6.index, $$.index, LOOKAHEAD));
    }
  | tSTRID "[" expression "]" ":=" expr_rvalue {
      $1.index = actions.TokenValue($1.index);
      CHECK(actions.ArrayAssign($1.index, $3.index, $6.index, $$.index, LOOKAHEAD));
    }
  ;

option_out_param
  : option_out_param "," output_modifier
  | output_modifier
  ;

output_modifier
  : tSTRING {
      $1.index = actions.TokenValue($1.index);
      CHECK(actions.Modifier($1.index, 1, $$.index, LOOKAHEAD));
    }
  | expression_modifier { $$.index = -1; }
  ;

non_labeled_statement
  : expression { $$ = $1; }
  | expression "," expression_modifier_list { $$ = $1; }
  ;

expression_modifier_list
  : expression_modifier { $$.index = -1; }
  | expression_modifier_list "," expression_modifier { $$.index = -1; }
  ;

expression_modifier
  : "color" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 2, $$.index, LOOKAHEAD)); }
  | "linetype" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 3, $$.index, LOOKAHEAD)); }
  | "linethick" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 4, $$.index, LOOKAHEAD)); }
  | "layer" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 5, $$.index, LOOKAHEAD)); }
  | "precis" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 6, $$.index, LOOKAHEAD)); }
  | "align" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 7, $$.index, LOOKAHEAD)); }
  | "hideval" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 8, $$.index, LOOKAHEAD)); }
  | "move" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 9, $$.index, LOOKAHEAD)); }
  | "enterpos" { $1.index = actions.TokenValue($1.index); CHECK(actions.Modifier($1.index, 10, $$.index, LOOKAHEAD)); }
  ;

expression
  : expression tOR expression { CHECK(actions.BinaryOp($1.index, 1, $3.index, $$.index, LOOKAHEAD)); }
  | expression tAND expression { CHECK(actions.BinaryOp($1.index, 2, $3.index, $$.index, LOOKAHEAD)); }
  | expression tEQU expression { CHECK(actions.BinaryOp($1.index, 3, $3.index, $$.index, LOOKAHEAD)); }
  | expression tNE expression { CHECK(actions.BinaryOp($1.index, 4, $3.index, $$.index, LOOKAHEAD)); }
  | expression tGT expression { CHECK(actions.BinaryOp($1.index, 5, $3.index, $$.index, LOOKAHEAD)); }
  | expression tLT expression { CHECK(actions.BinaryOp($1.index, 6, $3.index, $$.index, LOOKAHEAD)); }
  | expression tGTE expression { CHECK(actions.BinaryOp($1.index, 7, $3.index, $$.index, LOOKAHEAD)); }
  | expression tLTE expression { CHECK(actions.BinaryOp($1.index, 8, $3.index, $$.index, LOOKAHEAD)); }
  | expression tPLUS expression { CHECK(actions.BinaryOp($1.index, 9, $3.index, $$.index, LOOKAHEAD)); }
  | expression tMINUS expression { CHECK(actions.BinaryOp($1.index, 10, $3.index, $$.index, LOOKAHEAD)); }
  | expression tMUL expression { CHECK(actions.BinaryOp($1.index, 11, $3.index, $$.index, LOOKAHEAD)); }
  | expression tDIV expression { CHECK(actions.BinaryOp($1.index, 12, $3.index, $$.index, LOOKAHEAD)); }
  | opdata { CHECK(actions.Operand($1.index, $$.index, LOOKAHEAD)); }
  ;

opdata
  : tID {
      $1.index = actions.TokenValue($1.index);
      SemValue* variable = actions.FindVariable($1.index);
      SemValue* value = actions.ValueAt($1.index);
      if (!variable) FAIL(ErrorId::UndefinedVariable, value->text.c_str());
      if ((variable->flags & kKindMask) == kKindArray) FAIL(ErrorId::IsArray, value->text.c_str());
      value->flags = variable->flags;
      value->text = LuaName(value->text);
      $$ = $1;
    }
  | function_call { $$ = $1; }
  | function_call "[" expression "]" { CHECK(actions.FunctionRef($1.index, $3.index, $$.index, LOOKAHEAD)); }
  | "number" { $$.index = actions.TokenValue($1.index); }
  | "(" expression paren_end { CHECK(actions.Paren($2.index, $$.index, LOOKAHEAD)); }
  | tID "[" expression "]" {
      $1.index = actions.TokenValue($1.index);
      SemValue* variable = actions.FindVariable($1.index);
      SemValue* value = actions.ValueAt($1.index);
      if (!variable) FAIL(ErrorId::UndefinedVariable, value->text.c_str());
      if ((variable->flags & kKindMask) != kKindArray) FAIL(ErrorId::NotArray, value->text.c_str());
      value->flags = variable->flags;
      CHECK(actions.ArrayElement($1.index, $3.index, $$.index, LOOKAHEAD));
    }
  | tMINUS opdata %prec tUMINUS { CHECK(actions.Uminus($2.index, $$.index, LOOKAHEAD)); }
  | opdata tPERCENT { CHECK(actions.Percent($1.index, $$.index, LOOKAHEAD)); }
  ;

function_call
  : tFUNCTION_ID option_expr_list { CHECK(actions.FunctionCall($1.api, $$.index, LOOKAHEAD)); }
  | "data2" "." tFUNCTION_ID { CHECK(actions.Data2Call($3.api, $$.index, LOOKAHEAD)); }
  | tQUOTE option_expr_list {
      $1.index = actions.TokenValue($1.index);
      CHECK(actions.QuoteCall($1.index, $$.index, LOOKAHEAD));
    }
  ;

option_expr_list
  : "(" expr_list paren_end
  | "(" ")" { actions.argCounts.push_back(0); }
  | %empty { actions.argCounts.push_back(0); }
  ;

expr_list
  : expr_list "," expr_rvalue {
      if (actions.argCounts.empty()) actions.argCounts.push_back(0);
      if (++actions.argCounts.back() > 32) FAIL(ErrorId::TooManyArgs);
    }
  | expr_rvalue { actions.argCounts.push_back(1); }
  ;

expr_rvalue
  : expression { $$ = $1; }
  | string_expression { $$ = $1; }
  | tPROCEDURE_ID { $$.index = -1; FAIL(ErrorId::FunctionNoValue, $1.api->name.c_str()); }
  ;

string_expression
  : tSTRING { $$.index = actions.StringValue($1.index); }
  | string_expression tPLUS string_expression { CHECK(actions.StringConcat($1.index, $3.index, $$.index, LOOKAHEAD)); }
  | string_expression tPLUS expression { CHECK(actions.StringConcat($1.index, $3.index, $$.index, LOOKAHEAD)); }
  | stringFunc_call { $$ = $1; }
  | tSTRID {
      $1.index = actions.TokenValue($1.index);
      SemValue* value = actions.ValueAt($1.index);
      if (!(value->flags & kFlagString)) FAIL(ErrorId::OperandNotStringVar);
      value->text = LuaName(value->text);
      $$ = $1;
    }
  ;

stringFunc_call
  : tSTRFUNC_ID option_expr_list { CHECK(actions.FunctionCall($1.api, $$.index, LOOKAHEAD)); }
  ;

procedure_statement
  : tPROCEDURE_ID option_expr_list { CHECK(actions.ProcedureCall($1.api, $$.index, LOOKAHEAD)); }
  | tSPECIAL_ID option_expr_list { CHECK(actions.FunctionCall($1.api, $$.index, LOOKAHEAD)); }
  | tSPECIAL_ID option_expr_list "," expression_modifier_list {
      CHECK(actions.FunctionCall($1.api, $$.index, LOOKAHEAD));
    }
  ;

refline_statement
  : "refline" ":" horiref_data {
      CHECK(actions.RefLine(LOOKAHEAD));
      // The statement carries no value: it contributes an empty line.
      $$.index = -1;
    }
  ;

horiref_data
  : horiref_data "," number { if (++actions.listCount > 7) FAIL(ErrorId::TooManyPositions); }
  | number { actions.listCount = 1; $$ = $1; }
  ;

complex_statement
  : for_statement
  | while_statement
  | if_statement
  | compound_statement { $$ = $1; }
  ;

compound_statement
  : "begin" statement_list "end" { CHECK(actions.Compound($2.index, $$.index, LOOKAHEAD)); }
  | "begin" statement_list "end of file" { FAIL(ErrorId::BeginWithoutEnd); }
  ;

while_statement
  : "while" {
      ++actions.loopDepth;
      ++actions.builder->loopNesting;
      CHECK(actions.BlockNestingAllowed(LOOKAHEAD));
    }
    expression "do" { ++actions.loopDepth; }
    statement {
      CHECK(actions.WhileStatement($3.index, $6.index, $$.index, LOOKAHEAD));
      actions.loopDepth -= 2;
      --actions.builder->loopNesting;
    }
  ;

if_statement
  : "if" {
      ++actions.ifDepth;
      ++actions.builder->ifNesting;
      CHECK(actions.BlockNestingAllowed(LOOKAHEAD));
    }
    expression { ++actions.builder->ifNesting; }
    statement_part {
      CHECK(actions.IfStatement($3.index, $5.index, $$.index, LOOKAHEAD));
      --actions.ifDepth;
      actions.builder->ifNesting -= 2;
    }
  ;

statement_part
  : "then" statement { CHECK(actions.Then($2.index, $$.index, LOOKAHEAD)); }
  | "then" statement "else" {} statement { CHECK(actions.ThenElse($2.index, $5.index, $$.index, LOOKAHEAD)); }
  ;

for_statement
  : "for" tID tEQU expression "to" {
      ++actions.loopDepth;
      ++actions.builder->loopNesting;
      CHECK(actions.BlockNestingAllowed(LOOKAHEAD));
    }
    expression "do" { ++actions.loopDepth; }
    statement {
      $2.index = actions.TokenValue($2.index);
      CHECK(actions.ForStatement($2.index, $4.index, $7.index, $10.index, false, $$.index, LOOKAHEAD));
      actions.loopDepth -= 2;
      --actions.builder->loopNesting;
    }
  | "for" tID tEQU expression "downto" {
      ++actions.loopDepth;
      ++actions.builder->loopNesting;
      CHECK(actions.BlockNestingAllowed(LOOKAHEAD));
    }
    expression "do" { ++actions.loopDepth; }
    statement {
      $2.index = actions.TokenValue($2.index);
      CHECK(actions.ForStatement($2.index, $4.index, $7.index, $10.index, true, $$.index, LOOKAHEAD));
      actions.loopDepth -= 2;
      --actions.builder->loopNesting;
    }
  ;

%%

namespace exprfront {

void Parser::report_syntax_error(const context& context) const {
  int unexpected = context.token() == symbol_kind::S_YYEMPTY ? -1 : static_cast<int>(context.token());
  std::vector<int> expected;
  if (unexpected >= 0) {
    // None are listed when there are more than four.
    symbol_kind_type kinds[4];
    int count = context.expected_tokens(kinds, 4);
    for (int i = 0; i < count; ++i) expected.push_back(static_cast<int>(kinds[i]));
  }
  ReportSyntaxError(errors, context.location(), SyntaxErrorText(unexpected, expected));
}

void Parser::error(const location_type& location, const std::string& message) {
  ReportSyntaxError(errors, location, message);
}

}  // namespace exprfront
