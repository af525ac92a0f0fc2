// qor_script_v1::IR, the base of every instruction of the first script
// language (the classes are in instructions/): the source line it was made
// for, and Execute, which performs it on a run. Instructions are shared by
// every run of their Code, on any number of threads at once: Execute keeps
// no state in the instruction, and the constants it reads are frozen when
// it is built (Value::Freeze). Execute throws the run-time errors of
// errors/runtime_errors.h.
#pragma once

#include <cstdint>

#include "qor_script_export.h"

namespace qor_script_v1 {

class Runtime;

class QOR_SCRIPT_API IR {
 public:
  explicit IR(int32_t line) : line_(line) {}
  virtual ~IR();
  IR(const IR&) = delete;
  IR& operator=(const IR&) = delete;

  virtual void Execute(Runtime& runtime) const = 0;

  int32_t Line() const { return line_; }

 private:
  int32_t line_;
};

}  // namespace qor_script_v1
