/*
 * Reads two binary watch-list formats: block files with a header and records of fixed width, and
 * bare sequences of 32-bit numbers. Both load the whole file under the size limit and give every
 * code of a file the one value derived from its path. Only the block format here spreads a list
 * over several numbered files.
 */
#include "components/watchlistport/block_file_internal.h"
#include "components/watchlistport/file_parsers_internal.h"
#include "components/watchlistport/text_internal.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

bool CQorFileParser::ParseAll(GroupSet& set, const std::string& path) {
  // The named file fills group 0 whatever its own number is; the result is true if at least one
  // file could be read.
  bool any = Parse(set[0], path);
  const size_t n = path.size();
  if (n < 4 || !qor_platform::GbkEqualNoCase(std::string_view(path).substr(n - 4), ".BLK")) return any;
  const std::string stem = path.substr(0, n - 4);
  // "ZXG.BLK" leads to "ZXG1.BLK" up to "ZXG8.BLK"; one that cannot be read does not stop the
  // rest.
  for (int g = 1; g < kGroupCount; ++g)
    if (Parse(set[g], stem + std::to_string(g) + ".BLK")) any = true;
  return any;
}

bool CQorFileParser::Parse(WatchGroup& group, const std::string& path) {
  return Guarded([&] {
    std::string bytes;
    if (!qor_platform::ReadWholeFile(path, &bytes, kMaxWatchListFileBytes)) return false;
    const uint16_t value = static_cast<uint16_t>(BlockGroupNumber(path));
    qor_platform::ByteCursor in(bytes);
    size_t width = 0;
    if (!ReadBlockHeader(&in, true, &width)) return false;
    const uint8_t* record = nullptr;
    while (in.Bytes(width, &record))
      group.Insert(std::string(TrimRight(RecordText(record, width))), value);
    return true;
  });
}

bool CCPSFileParser::Parse(WatchGroup& group, const std::string& path) {
  return Guarded([&] {
    std::string bytes;
    if (!qor_platform::ReadWholeFile(path, &bytes, kMaxWatchListFileBytes)) return false;
    const uint16_t value = static_cast<uint16_t>(BlockGroupNumber(path));
    qor_platform::ByteCursor in(bytes);
    uint32_t word = 0;
    while (in.U32(&word)) {
      const int32_t n = static_cast<int32_t>(word);
      // A negative number names no security: "SH-00001" is no code.
      if (n < 0 || n >= 2000000) continue;
      // "SH%.6d" or "SZ%.6d" of the number within its range.
      std::string code = n < 1000000 ? "SH000000" : "SZ000000";
      // Digits replace the zeros from the right, leaving the padding: 600000 gives "SH600000", and
      // 1000001 leaves 1 and gives "SZ000001".
      for (int k = 7, rest = n % 1000000; rest > 0; --k, rest /= 10)
        code[k] = static_cast<char>('0' + rest % 10);
      group.Insert(code, value);
    }
    return true;
  });
}

}  // namespace watchlistport
