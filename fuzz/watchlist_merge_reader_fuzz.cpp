// A merge file of arbitrary bytes read back and deleted.
#include <sys/stat.h>

#include <cstdint>

#include "components/watchlistport/merge_file_internal.h"
#include "fuzz/watchlist_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WatchListInput(data, size, "sel1.TMP");
  std::string json;
  if (!watchlistport::ReadMergeFile(path, &json) || json.empty()) __builtin_trap();
  struct stat st;
  if (stat(path.c_str(), &st) == 0) __builtin_trap();  // read once, then gone
  return 0;
}
