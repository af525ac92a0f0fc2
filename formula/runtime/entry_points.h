// The plain C entry points that generated code and run-type-1 scripts call
// through the FFI with the run's environment (never checked for null) as
// first argument, and the FFI text that such scripts declare them with.
//
// Output stores a named output in calculation passes. IsRegistered answers
// whether the registration pass is over. The Regist* entry points describe a
// script during the registration pass and do nothing in calculation passes or
// for a null description. SeriesBegin and SeriesEnd bracket the runs of
// whole-series statements the translator emits (series_section_internal.h
// gives what may stand between them); in the registration pass they do
// nothing. They run on the thread that runs the formula. Cancelled answers
// whether the run was cancelled.
#pragma once

#include "exprfront/runtime_records.h"
#include "qor_formula_export.h"

extern "C" {

QOR_FORMULA_API void Output(void* env, const MemBlock* data, const char* name);
QOR_FORMULA_API bool IsRegistered(void* env);
QOR_FORMULA_API void RegistLuaName(void* env, const char* name);
QOR_FORMULA_API void RegistOutputInfo(void* env, const OutputInfo* info);
// head: the first eight 32-bit words of a _DrawInfo.
QOR_FORMULA_API void RegistDrawInfo(void* env, int drawkey, const void* head);
// count names (const char *) follow count; none when count <= 0.
QOR_FORMULA_API void RegistApis(void* env, int count, ...);
// Opens a series section, or ends a statement inside the open one. keep: 0
// when nothing after the section reads the value of the statement before.
QOR_FORMULA_API void SeriesBegin(void* env, int keep);
// Computes what the open section recorded, stores its outputs and closes it.
QOR_FORMULA_API void SeriesEnd(void* env, int keep);
// SeriesEnd at the end of the script: the outputs keep the blocks.
QOR_FORMULA_API void SeriesFinish(void* env, int keep);
// AllocMem for the result block of a call the section may record.
QOR_FORMULA_API MemBlock* AllocSeriesMem(void* env, int count);
// Not 0 once the run is to stop (Environment::SetCancelled): generated loops
// ask every few thousand steps. Any thread may set the cell; this reads it.
QOR_FORMULA_API int Cancelled(void* env);
}

namespace qor_formula {

// The declarations a run-type-1 script puts into its ffi.cdef: MemBlock,
// OutputInfo, the eight-word head of _DrawInfo and the six entry points, in
// the x86-64 layout of exprfront/runtime_records.h.
inline constexpr const char kScriptDeclarations[] =
    "typedef struct { int type; int count; double data[1]; } MemBlock;\n"
    "typedef struct {\n"
    "  char name[16]; char title[16];\n"
    "  int color; int valueType; int linethick; int precis; int align;\n"
    "  int attrib; int move; int layer; int varpos; int attribex; int offset;\n"
    "  MemBlock *block;\n"
    "} OutputInfo;\n"
    "typedef struct {\n"
    "  int type; int width; int attrib; int lastcalc;\n"
    "  int color; int linetype; int linestyle; int placement;\n"
    "} DrawInfoHead;\n"
    "void Output(void *env, const MemBlock *data, const char *name);\n"
    "bool IsRegistered(void *env);\n"
    "void RegistLuaName(void *env, const char *name);\n"
    "void RegistOutputInfo(void *env, const OutputInfo *info);\n"
    "void RegistDrawInfo(void *env, int drawkey, const void *head);\n"
    "void RegistApis(void *env, int count, ...);\n";

}  // namespace qor_formula
