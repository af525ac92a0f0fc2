// A block file of arbitrary bytes read for page script: a JSON array or null.
#include <cstdint>

#include "components/watchlistport/block_files_internal.h"
#include "fuzz/watchlist_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string json;
  if (!watchlistport::ReadBlockFile(WatchListInput(data, size, "list2.BLK"), &json)) __builtin_trap();
  if (json.empty() || json.back() != '\n') __builtin_trap();
  if (json != "null\n" && (json.front() != '[' || json[json.size() - 2] != ']')) __builtin_trap();
  return 0;
}
