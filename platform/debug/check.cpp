#include "platform/debug/check.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/text/code_page.h"
#include "platform/win/debug_output.h"

namespace qor_platform {

void CheckFailed(const char* file, int line, const char* condition, const char* message) {
  std::string text = std::string(file) + ":" + std::to_string(line) + ": check failed: " + condition;
  if (message && *message) text += std::string(": ") + message;
  text += "\n";
  win::OutputDebugString(text);
  // Also to the standard error whatever it is, so that the reason outlives
  // the process even when nobody watches the debug output.
  std::string utf8 = qor_platform::GbkToUtf8(text);
  if (::write(STDERR_FILENO, utf8.data(), utf8.size()) < 0) {
    // Nothing left to tell it to.
  }
  std::abort();
}

}  // namespace qor_platform
