// The instructions that steer a run of the first script language or reach
// outside the value stack: Pop, Jump, JumpZero, CallAPI and BuildIndi.
// Slots are distances from the top of the stack (SP) when the instruction
// starts; handles are the Code's object-pool handles; a jump target is an
// instruction number, and the next instruction performed is target + 1.
// The builder makes Jump and JumpZero with target 0 and sets the target once
// it is known; nothing changes an instruction after its Code is built.
#pragma once

#include <cstdint>

#include "qor_script_export.h"
#include "script/v1/code/ir.h"

namespace qor_script_v1 {

// Removes the top Value (nothing on an empty stack).
class QOR_SCRIPT_API Pop : public IR {
 public:
  explicit Pop(int32_t line) : IR(line) {}
  void Execute(Runtime& runtime) const override;
};

class QOR_SCRIPT_API Jump : public IR {
 public:
  Jump(int32_t line, unsigned target) : IR(line), target_(target) {}
  void Execute(Runtime& runtime) const override;

  unsigned Target() const { return target_; }
  void SetTarget(unsigned target) { target_ = target; }

 protected:
  unsigned target_;
};

// Jumps when SP(condition).Bool() is false.
class QOR_SCRIPT_API JumpZero : public Jump {
 public:
  JumpZero(int32_t line, unsigned target, unsigned condition)
      : Jump(line, target), condition_(condition) {}
  void Execute(Runtime& runtime) const override;

 private:
  unsigned condition_;
};

// Calls the built-in of the handle with argument_count arguments (see
// api/api.h for the stack of a call). An APIRuntimeError leaves with the
// built-in's domain and name filled in.
class QOR_SCRIPT_API CallAPI : public IR {
 public:
  CallAPI(int32_t line, uint32_t handle, unsigned argument_count)
      : IR(line), handle_(handle), argument_count_(argument_count) {}
  void Execute(Runtime& runtime) const override;

 private:
  uint32_t handle_;
  unsigned argument_count_;
};

// Sets parameter i of the indicator of the handle to SP(i).Float() for i
// below parameter_count (parameter 0 from the top), then makes SP(result)
// an indicator Value of it. Pops nothing.
class QOR_SCRIPT_API BuildIndi : public IR {
 public:
  BuildIndi(int32_t line, uint32_t handle, unsigned parameter_count, unsigned result)
      : IR(line), handle_(handle), parameter_count_(parameter_count), result_(result) {}
  void Execute(Runtime& runtime) const override;

 private:
  uint32_t handle_;
  unsigned parameter_count_;
  unsigned result_;
};

}  // namespace qor_script_v1
