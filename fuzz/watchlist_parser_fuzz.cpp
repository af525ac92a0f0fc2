// One parser of other programs' watch-list files (WATCHLIST_FTYPE, set by
// the build) over a file of arbitrary bytes; the block family also reads
// numbered siblings of the file, which are never there.
#include <cstdint>

#include "components/watchlistport/file_parsers_internal.h"
#include "fuzz/watchlist_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WatchListInput(data, size, "list3.BLK");
  watchlistport::GroupSet set;
  watchlistport::MakeFileParser(WATCHLIST_FTYPE)->ParseAll(set, path);
  CheckGroupSet(set);
  watchlistport::WatchGroup one;
  watchlistport::MakeFileParser(WATCHLIST_FTYPE)->Parse(one, path);
  return 0;
}
