// What every built-in shares: its catalogue record and registration routine.
//
// The catalogue (catalogue.cpp) builds each record at load as the static
// initialiser of a built-in does: the name, the library "qor_formula", empty
// lists, both argument counts -1 and the prototype writer; then it calls the
// built-in's registration routine, which fills in the rest (FinishRecord) and
// hands the record to the FormulaManager. Families list their built-ins as
// BuiltinEntry tables, in the order of their exports.
//
// A built-in that returns a block of its own carries kCallNewBlock and never
// returns a borrowed block; where generated code may index its result, that
// result is a block of the run's slot count holding invalid values, never null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "exprfront/runtime_records.h"
#include "formula/runtime/formula_manager.h"

namespace qor_formula {

class Environment;

// Filled in by a built-in's registration routine; RegInfo's result.
using Registration = bool (*)(FormulaAPIInfo& record);

struct BuiltinEntry {
  const char* name;
  exprfront::PrototypeWriter writer;
  Registration registration;
};

// A parameter and a data dependency as constant data. Registration runs in
// the catalogue's static initialiser, in an order against the other files'
// initialisers that nothing fixes, so what it reads is built where it is read
// or constant-initialised: texts, never objects with strings of their own
// (an APIParam made at namespace scope may still be empty when read).
struct ParamText {
  const char* name;
  int32_t type;
  const char* description;
};
struct DependencyText {
  int32_t group;
  const char* field;
};

// The rest of a record, in the order registration routines fill it: the
// description, the flags and result kind, the parameters, the data
// dependencies, the argument counts (the parameter count unless set), then
// RegInfo.
bool FinishRecord(FormulaAPIInfo& record, const char* description, uint32_t flags, int32_t result_kind,
                  std::initializer_list<ParamText> params,
                  std::initializer_list<DependencyText> dependencies = {});

// "<result> <name>(<types>);", the text a prototype writer appends.
void AppendPrototype(std::string& out, const char* result, const std::string& name, const char* types);

// Builds and registers the records of the entries, in order.
void RegisterFamily(const BuiltinEntry* entries, size_t count);

// The slots a call with `current` writes into result: every slot for -1, the
// one slot current otherwise (slot 0 of a scalar result). False, and nothing
// to write, for a null result, current below -1 or at or beyond the result's
// size.
bool WrittenSlots(const MemBlock* result, int current, int& from, int& to);

// The look-back a period argument asks for: the largest of its slots
// truncated to an integer, where a slot of 0 or an invalid slot means the
// whole history (2147483647). 0 for a null period.
int32_t LookbackNeed(const MemBlock* period);
// Raises the environment's look-back to the period's need; never lowers it.
void DeclareLookback(Environment* env, const MemBlock* period);

}  // namespace qor_formula
