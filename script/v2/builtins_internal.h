// The built-in functions of the second script language: Print, Rows, Cols,
// Matrix, IsNull, Int, Float, Str, Len, Time and Price (language.md says
// what each does). Each takes a fixed number of arguments, checked when a
// module compiles. A built-in that cannot do its work throws
// APIRuntimeError; a Value that does not convert throws qor_core's
// cmd_system::RuntimeError.
#pragma once

#include <cstdint>
#include <string>

#include "core/value/value.h"
#include "script/calc/client.h"

namespace qor_script_v2 {

// The cells one Matrix call may make, and all Matrix calls of one run.
constexpr uint64_t kMaxMatrixCells = 1u << 20;
constexpr uint64_t kMaxRunMatrixCells = 4u << 20;

// What a built-in may reach of its run: the client's Print and the count of
// cells the run's Matrix calls made; nothing else.
struct BuiltinContext {
  qor_script::IClient* client;
  unsigned task_id;
  uint64_t* cells_made;
};

// Arguments are the run's own stack Values; the built-in may change them.
using BuiltinFn = qor_value::Value (*)(const BuiltinContext& context, qor_value::Value* args);

// Arguments of the built-in that takes the most.
constexpr int32_t kMaxBuiltinArguments = 2;

struct Builtin {
  const char* name;
  int32_t argc;
  BuiltinFn fn;
};

// The index of the built-in of that name (exact), or -1.
int32_t FindBuiltin(const std::string& name);
const Builtin& BuiltinAt(int32_t index);
int32_t BuiltinCount();

}  // namespace qor_script_v2
