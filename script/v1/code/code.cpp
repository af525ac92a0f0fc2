/*
 * Defines the out-of-line members of Code and IR and registers, as the library loads, how the
 * payload of a kind-1 cache entry is deleted.
 */
#include "script/v1/code/code.h"

#include "script/calc/rcode.h"

namespace qor_script_v1 {

namespace {

void DeleteCode(void* payload) { delete static_cast<Code*>(payload); }

const bool g_kind_registered = qor_calculate::RegisterCodeKind(qor_calculate::kCodeScriptV1, &DeleteCode);

}  // namespace

IR::~IR() = default;

Code::Code() = default;
Code::Code(const Code&) = default;
Code& Code::operator=(const Code&) = default;
Code::~Code() = default;

void Code::Reset() {
  pool_.Reset();
  instructions_.clear();
}

}  // namespace qor_script_v1
