// libqor_script.so: the calculation centre and the script languages. The
// centre's frame is here: the client and indicator-factory interfaces its
// callers implement, the compiled-code cache that formulas and both script
// languages share, the tasks of every engine on qor_core's thread pool with
// their ids and cancellation, the centre's start and stop, and the indicator
// run description of the chart side. The formula engine is here too: its
// compile step over the translator and LuaJIT, the runs of environments
// (CalculateCenter::GetIndiEnvironment, RunFormulaAsync_v2), and the
// indicator store; the second script language's host sources and
// run-time errors (script/v2/language.md describes the language); and the
// first script language's values, messages, compiled code, runtime,
// built-in model, instructions and character sources (its lexer, grammar,
// tables, parse tree and parser are the library's own).
//
// Names: qor_script (clients, factory, the module log), qor_calculate (the
// centre, its cache, tasks and records), qor_formula_v2 (the formula engine
// and the indicator store), qor_script_v2 (the second script language),
// qor_script_v1 (the first script language).
// Failures are reported by return values, to the task's client and on the
// module's log; nothing throws but the first script language's run-time
// errors, which its runtime catches. Text is GBK, but UTF-16 inside the
// first script language. Each header below states its own contract; headers
// named *_internal.h are the library's own.
#pragma once

// The module.
#include "script/calc/module_log.h"  // the module's log, "qor_script.xml"

// The calculation centre.
#include "script/calc/calculate_center.h"  // start, stop, task ids, queues, cancel, steps
#include "script/calc/cancel_flag.h"       // a task's cancel flag and its hooks
#include "script/calc/client.h"            // IClient, IIndicatorFactory and the default client
#include "script/calc/environment_info.h"  // EnvironmentInfo and EnvParam of an indicator run
#include "script/calc/quiet_client.h"      // a client that ignores every notice, to derive from
#include "script/calc/rcode.h"             // IRCode, the cache entry, and the code kinds
#include "script/calc/rcode_cache.h"       // IRCodeCache, the compiled-code cache
#include "script/calc/task.h"              // Task, the unit of work of every engine

// The second script language.
#include "script/v2/external_source.h"  // IExtenalSource, a host's source of modules
#include "script/v2/runtime_errors.h"   // APIRuntimeError and CmdRuntimeError

// The first script language.
#include "script/v1/api/api.h"                 // API and Param, the base of the built-ins
#include "script/v1/api/api_store.h"           // APIStore, the factories by name
#include "script/v1/api/domain.h"              // Domain, the system domain, the factory registries
#include "script/v1/code/code.h"               // Code, one compiled script
#include "script/v1/code/ir.h"                 // IR, the base of the instructions
#include "script/v1/code/object_pool.h"        // ObjectPool and its handles
#include "script/v1/errors/errors.h"           // the numbered messages and Errors::Report
#include "script/v1/errors/runtime_errors.h"   // EnvRuntimeError and APIRuntimeError
#include "script/v1/instructions/control.h"    // Pop, Jump, JumpZero, CallAPI, BuildIndi
#include "script/v1/instructions/data.h"       // Move, Push, SetSubMatrix
#include "script/v1/instructions/operation.h"  // ArithIR and LogicIR
#include "script/v1/runtime/runtime.h"         // Runtime, one run of a Code
#include "script/v1/runtime/value_stack.h"     // ValueStack, the stack of a run
#include "script/v1/syntax/source_code.h"      // SourceCode, BufferScript, FileScript
#include "script/v1/value/matrix.h"            // MatrixRO, MatrixRW, SubMatrix
#include "script/v1/value/text.h"              // Text, a Value's UTF-16 text
#include "script/v1/value/text_convert.h"      // UtfToAnsi, AnsiToUtf, AnsiArrayToUtf
#include "script/v1/value/value.h"             // Value, ValueType, Operator

// The formula engine and the indicator store.
#include "script/formula_engine/formula_compiler.h"  // FormulaCompiler, CompiledFormula, DriverOutput
#include "script/indicators/indicator_def.h"         // IndicatorDef, IndicatorParam of the store
#include "script/indicators/indicator_manager.h"  // IndicatorManager: the store, GetIndiTable, LuaJIT files
#include "script/indicators/indicator_store.h"    // the reader of the store's documents
