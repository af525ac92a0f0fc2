// The LuaJIT runner of the formula engine: one LuaJIT state per thread that
// runs formulas (each pool worker, and a caller's thread that runs one),
// made on the thread's first run and closed when the thread ends.
//
// The state is a sandbox: only the base, table, string, math, bit, jit and
// ffi libraries are opened (no io, os, package or debug), require answers
// only those, and the formula prelude has run (formula/runtime/lua_prelude.h:
// a declaration text is declared once per state, ffi.load keeps the
// namespaces it gave, and neither wrapper is ever compiled). Each chunk is loaded once per state and kept
// (at most 64 and 4 MiB of bytecode, then they start again), so a formula run again runs what LuaJIT
// compiled for it.
//
// A run sets the globals __QOR_FENV (the environment as a light userdata),
// MAX_CYCLE (the time axis' length, 0 while nothing is loaded) and one
// number per parameter, named as the parameter, loads the chunk and runs it
// once; what the chunk assigns to globals goes into a table of the run whose
// misses read the state's globals, and the globals the run set are put back
// as they were after it, so runs of other environments in the state never
// see them and a parameter named as a library does not take it away. Nothing
// else is defined (generated code reads undefined globals as nil).
//
// Cancelling: translated code runs with the JIT compiler on, and every loop
// it has looks at the environment's cancel cell every few thousand steps
// (Environment::SetCancelled, set from the task's cancel flag through a
// CancelHook for the run) and raises "Cancel execute". A LuaJIT script (run
// type 1) may loop anywhere: it runs with the compiler off (compiled loops
// never call hooks) and a count hook that checks the task's cancel flag and
// raises "Cancel execute" once it is set.
//
// Threads: a runner belongs to its thread; Run and Collect are called only
// there. The cancel flag may be set from any thread.
#pragma once

#include <string>

#include "formula/runtime/environment.h"
#include "script/calc/cancel_flag.h"
#include "script/formula_engine/formula_compiler.h"

struct lua_State;

namespace qor_formula_v2 {

class FormulaRunner {
 public:
  enum Outcome { kDone, kError, kCancelled };

  // This thread's runner.
  static FormulaRunner& ForThisThread();
  ~FormulaRunner();
  FormulaRunner(const FormulaRunner&) = delete;
  FormulaRunner& operator=(const FormulaRunner&) = delete;

  // One run of the chunk over the environment's current object. kError
  // leaves the Lua message in error.
  Outcome Run(qor_formula::Environment* env, const CompiledFormula& code,
              qor_calculate::CancelFlag& cancel, std::string& error);
  // A full collection: frees the blocks of the runs since the last one.
  void Collect();

  lua_State* state() const { return state_; }

 private:
  FormulaRunner();
  // Pushes the chunk's function, kept or loaded now; false with the Lua
  // message in error and the stack empty.
  bool LoadChunk(const CompiledFormula& code, std::string& error);

  lua_State* const state_;
  int globals_meta_ = 0;  // registry ref of the run globals' metatable
  int chunks_ = 0;        // registry ref of the kept chunks, bytecode to function
  int kept_chunks_ = 0;
  size_t kept_bytes_ = 0;  // of the kept chunks' bytecode
};

}  // namespace qor_formula_v2
