// exprfront, the formula translator: the text of one indicator formula in,
// LuaJIT source that calls the formula runtime's C functions out. This header
// and the ones it includes are the library's public face; every other header
// of exprfront ends in "_internal.h" and is for its own folders, tests, fuzz
// targets and benchmarks only.
//
// The contract:
// - One translation is one call of Driver::ParseText (or ParseFile) on the
//   caller's thread. The translator has no threads, no locks and no state
//   between calls, so drivers on different threads translate side by side;
//   one driver serves one call at a time.
// - The caller owns everything the driver is given: the catalogue lookup
//   (IAPIQuery, required), the error sink (IErrorOutput, may be null), the
//   Code that receives the script, and the set of used built-ins, the output
//   descriptions and the drawing descriptions that a translation adds to and
//   never clears. The translator frees none of them. The catalogue records
//   must stay valid and unchanged while any result of a translation is kept,
//   since the set holds pointers to them.
// - Success is true from the driver: the script and its line map are then in
//   the Code. A refused formula returns false after exactly one report of the
//   parser or of a rule's check, possibly preceded by reports of the scanner,
//   which never stop a translation by themselves; the Code keeps what it had.
//   A missing file or text returns false without a report.
// - Text is GBK: the formula, file names, parameter names and the Chinese
//   report texts (syntax errors are English). Each report starts with
//   "line,column - line,column : code :". Names are compared in upper case, so
//   parameters are found only when given in upper case; the byte 0xFF ends the
//   formula.
// - The trace flags write the scanner's and the parser's traces to the
//   standard error stream.
#pragma once

#include "exprfront/api_query.h"      // IAPIQuery: the catalogue lookup the caller implements
#include "exprfront/code.h"           // Code: the generated script and its source-line map
#include "exprfront/driver/driver.h"  // Driver: one translation of a formula text or file
#include "exprfront/error_output.h"   // IErrorOutput: the sink of numbered reports the caller implements
#include "exprfront/runtime_records.h"  // APIInfo, MemBlock, OutputInfo, _DrawInfo: records shared with the runtime
#include "exprfront/source_code.h"  // SourceCode, FileScript, BufferScript: the character sources
