// The translator's numbered errors and the one routine that reports them.
#pragma once

#include "exprfront/error_output.h"
#include "exprfront/location_internal.h"

namespace exprfront {

struct ErrorEntry {
  int code;
  const char* text;  // GBK, with "%s" for the report's arguments
};

// Rows of the error table, in table order; each reporting site names its row.
enum class ErrorId {
  SyntaxToken,            // 0001
  DiscardSymbol,          // 0002
  StackOverflow,          // 0003
  NameTooLong,            // 0101
  CommentUnclosed,        // 0102
  IllegalChar,            // 0103
  BufferOverflow,         // 0104
  ReservedName,           // 0105
  LiteralAsName,          // 0106
  QuoteUnmatched,         // 0107
  ParamTooManyValues,     // 0201
  TooManyParams,          // 0203
  ParamRange,             // 0204
  ArrayTooLarge,          // 0205
  ArrayEmpty,             // 0206
  ArrayIndex,             // 0207
  NotArray,               // 0208
  IsArray,                // 0209
  OperandIsString,        // 020a
  OperandNotStringVar,    // 020b
  TypeMismatch,           // 020c
  TooManyOutputExprs,     // 020d
  FunctionNoValue,        // 020e
  TooManyArgs,            // 020f
  WrongArgCount,          // 0210
  WrongParamType,         // 0211
  PositionNeedsSubChart,  // 0212
  TooManyPositions,       // 0213
  PositionsUnordered,     // 0214
  MissingRightParen,      // 0301
  MissingSemicolon,       // 0302
  MissingColon,           // 0303
  VariableWithoutType,    // 0304
  DuplicateVariable,      // 0305
  UndefinedVariable,      // 0306
  BeginWithoutEnd,        // 0307
  OutputInLoop,           // 0308
  TooManyColors,          // 0401
  TooManyLineThick,       // 0402
  TooManyLayers,          // 0403
  TooManyLineTypes,       // 0404
  TooManyPrecis,          // 0405
  TooManyEnterPos,        // 0406
  DuplicateOutputName,    // 0407
  IllegalModifier,        // 0408
  ReferenceWithArgs,      // 0409
  NoOutput,               // 040a
  DuplicateOutputNamed,   // 040b
  Data2Function,          // 040c
  BreakOutsideLoop,       // 040d
  AssignAsCompare,        // 0501
  SelectionOneOutput,     // 0502
  MacroDefinitionSyntax,  // 0503
  MacroDefinition,        // 0504
  MacroArgCount,          // 0505
  MacroExpansion,         // 0506
  MacroNesting,           // 0507
  TradeVariable,          // 0508
  DrawOnlyInIndicator,    // 0601
  TooManyMoves,           // 0602
  TradeInLoop,            // 0603
  TradeOnlyInSystem,      // 0606
  PercentBarLineType,     // 0701
  DuplicateMacro,         // 0801
  Message,                // 1001
  BuilderFailed,          // 1002
  Unknown,                // ffff
  Count
};

extern const ErrorEntry kErrorTable[static_cast<int>(ErrorId::Count)];

inline const ErrorEntry& ErrorRow(ErrorId id) { return kErrorTable[static_cast<int>(id)]; }

// Sends one report to `output` (nothing when it is null): the prefix
// "line,column - line,column : code :" of `location` (-1 each without one)
// followed by the row's text formatted with the arguments, of any length.
void ReportError(IErrorOutput* output, const Location* location, ErrorId id, ...);

}  // namespace exprfront
