/*
 * Maps a configured number to a new parser owned by the caller; a number outside 1 to 6 gives
 * null, which callers must test for.
 */
#include "components/watchlistport/file_parsers_internal.h"

namespace watchlistport {

std::unique_ptr<CFileParser> MakeFileParser(int ftype) {
  switch (ftype) {
    case 1: return std::make_unique<CWindFileParser>();
    case 2: return std::make_unique<CQLFileParser>();
    case 3: return std::make_unique<CTdxFileParser>();
    case 4: return std::make_unique<CEastMFileParser>();
    case 5: return std::make_unique<CQorFileParser>();
    case 6: return std::make_unique<CCPSFileParser>();
    default: return nullptr;
  }
}

}  // namespace watchlistport
