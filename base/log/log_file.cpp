/*
 * Opens a log file shared for reading and notes its size, where appending goes on.
 */
#include "base/log/log_file_internal.h"

namespace qor_base {

bool LogFile::Open(const std::string& path) {
  if (!file_.Open(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                  win::OPEN_ALWAYS))
    return false;
  if (!file_.GetSize(&size_)) size_ = 0;
  return true;
}

}  // namespace qor_base
