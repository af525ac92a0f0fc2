// Test support of the watch-list tests: a scratch folder that takes system
// names (GBK), block files built record by record, and the fixtures folder.
#pragma once

#include <stdio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/scratch_folder.h"
#include "platform/text/code_page.h"

namespace watchlistport_test {

inline std::string Fixture(const std::string& name) {
  return std::string(QOR_SOURCE_DIR) + "/components/watchlistport/tests/fixtures/" + name;
}

// A scratch folder whose files are named by system names (GBK).
struct GbkFolder {
  qor_test::ScratchFolder dir{"qor_watch"};

  // The system name of a file in the folder, with a backslash before it.
  std::string Path(const std::string& gbk) const { return dir.path() + "\\" + gbk; }
  void Write(const std::string& gbk, const std::string& bytes) const {
    dir.Write(qor_platform::GbkToUtf8(gbk), bytes);
  }
  std::string Read(const std::string& gbk) const { return dir.Read(qor_platform::GbkToUtf8(gbk)); }
  bool Exists(const std::string& gbk) const { return dir.Exists(qor_platform::GbkToUtf8(gbk)); }
};

// A block file: the magic's four bytes, low byte first, a version byte (none
// when negative), then each record padded with zeros to `width`.
inline std::string BlockBytes(const std::vector<std::string>& records, uint32_t magic = 0xFF5100A6,
                              int version = 1, size_t width = 16) {
  std::string bytes;
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>(magic >> (8 * k) & 0xFF);
  if (version >= 0) bytes += static_cast<char>(version);
  for (const std::string& r : records) bytes += r + std::string(width - r.size(), '\0');
  return bytes;
}

// What a command prints, for checks by the system's own tools.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace watchlistport_test
