// Cases that need a process of their own: they check a process-wide object
// from its first use (a counter that starts at a value, a folder fixed when
// the object is made) and nothing resets that object. Mark them at file
// scope:
//
//   QOR_OWN_PROCESS("QorTimerTest.IdsStartAt10000AndAreNeverReused");
//   QOR_OWN_PROCESS("CfgPathTest.*");  // every case of the suite, each alone
//
// When the program runs more than one case, or repeats one, the main of the
// test programs (test_main.cpp) runs every unmarked case in the program's
// own process as GoogleTest does, then each marked case in a new process of
// the program, once per repetition. Run alone and once (CTest, a filter
// naming one case, a debugger), a marked case runs in the program's own
// process. Patterns are those of fnmatch over "Suite.Case" (parameterised
// names included).
#pragma once

#include <string>
#include <vector>

namespace qor_test {

inline std::vector<std::string>& OwnProcessPatterns() {
  static std::vector<std::string> patterns;
  return patterns;
}

inline bool MarkOwnProcess(const char* pattern) {
  OwnProcessPatterns().push_back(pattern);
  return true;
}

}  // namespace qor_test

#define QOR_OWN_PROCESS_JOIN2(a, b) a##b
#define QOR_OWN_PROCESS_JOIN(a, b) QOR_OWN_PROCESS_JOIN2(a, b)
#define QOR_OWN_PROCESS(pattern)                                                           \
  [[maybe_unused]] static const bool QOR_OWN_PROCESS_JOIN(qor_own_process_, __COUNTER__) = \
      ::qor_test::MarkOwnProcess(pattern)
