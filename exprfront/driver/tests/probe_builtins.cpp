// Built-ins of shapes the runtime has none of, in a library of their own name
// (libqor_formula_probe.so) that generated scripts load beside the runtime:
// a window routine of the registration pass only, a built-in without data,
// and a drawing procedure. test_catalogue.h holds their records.
#include "exprfront/runtime_records.h"
#include "formula/builtins/drawing_functions.h"
#include "formula/runtime/environment.h"

#define QOR_PROBE_API extern "C" __attribute__((visibility("default")))

// No block in a calculation pass.
QOR_PROBE_API MemBlock* FIRSTPASS(void* env, int, MemBlock* result, const MemBlock*, const MemBlock*) {
  return static_cast<qor_formula::Environment*>(env)->IsFirstRun() ? result : nullptr;
}

QOR_PROBE_API MemBlock* NODATA(void*) { return nullptr; }

// A flag where the condition holds, drawn as the runtime draws a text.
QOR_PROBE_API void DRAWFLAG(void* env, int current, const MemBlock* cond, int drawkey) {
  DRAWTEXT(env, current, cond, cond, "F", nullptr, drawkey, 3);
}
