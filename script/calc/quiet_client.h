// QuietClient: a client of the calculation centre that ignores every notice
// (Release included), for callers that watch a task some other way or only
// a few of its notices: a derived class overrides those. It keeps no state,
// so one object may serve any number of tasks on any threads.
#pragma once

#include "script/calc/client.h"

namespace qor_script {

class QuietClient : public IClient {
 public:
  void Release() override {}
  void Output(unsigned, const char*, int, int) override {}
  void CompileBegin(unsigned, const char*) override {}
  void CompileEnd(unsigned, bool) override {}
  void Print(unsigned, const char*) override {}
  void RunBegin(unsigned) override {}
  void RunEnd(unsigned, bool) override {}
};

}  // namespace qor_script
