/*
 * Prints file-open errors to standard output; the path form wraps the last error in a
 * CFileException and hands it to the other form.
 */
#include "components/watchlistport/open_failure_internal.h"

#include <cstdio>

#include "platform/win/last_error.h"

namespace watchlistport {

void PrintOpenFailure(const mfc::CFileException& error) {
  char message[1025];
  error.GetErrorMessage(message, sizeof message);
  std::printf("Couldn't open source file: %s\n", message);
  std::fflush(stdout);
}

void PrintOpenFailure(const std::string& path) {
  // Taken first, before any other call can change the last error.
  uint32_t code = win::GetLastError();
  PrintOpenFailure(
      mfc::CFileException(mfc::CFileException::CauseFromError(code), static_cast<int>(code), path));
}

}  // namespace watchlistport
