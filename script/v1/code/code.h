// qor_script_v1::Code, one compiled script of the first language: its
// object pool (the built-ins and indicators its instructions name) and its
// instruction list, performed front to back (an instruction's number is its
// position). The compiler fills a Code once; after that it is only read, so
// one Code, cached by the calculation centre as a kind-1 IRCode (whose last
// Release deletes it), serves any number of runs at once on any threads.
// Indicators a run builds from text stay with that run (Runtime), never
// here. Copies share the instruction and pool objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "qor_script_export.h"
#include "script/v1/code/ir.h"
#include "script/v1/code/object_pool.h"

namespace qor_script_v1 {

class QOR_SCRIPT_API Code {
 public:
  using IRList = std::deque<std::shared_ptr<IR>>;

  Code();
  Code(const Code&);
  Code& operator=(const Code&);
  ~Code();

  const IRList& GetIR_k() const { return instructions_; }
  const ObjectPool& Objects() const { return pool_; }

  // For the compiler only, while it builds the Code.
  IRList* GetIRList() { return &instructions_; }
  ObjectPool& MutableObjects() { return pool_; }

  // Empties the pool and the instruction list.
  void Reset();

  // The number of arguments the Code was compiled for (its slots depend on
  // it); -1 for a Code built by hand, which takes any number.
  int32_t ArgumentCount() const { return argument_count_; }
  void SetArgumentCount(size_t count) { argument_count_ = static_cast<int32_t>(count); }

 private:
  ObjectPool pool_;
  IRList instructions_;
  int32_t argument_count_ = -1;
};

}  // namespace qor_script_v1
