/*
 * Turns one block file into a JSON text: the file is read whole, its header checked and its
 * records decoded in file order. Only an empty path or a failed read answers false; a file of
 * another layout still succeeds, with null as its text.
 */
#include <jsoncpp/json/json.h>

#include "components/watchlistport/block_file_internal.h"
#include "components/watchlistport/block_files_internal.h"
#include "components/watchlistport/json_text_internal.h"
#include "components/watchlistport/open_failure_internal.h"
#include "components/watchlistport/text_internal.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

bool ReadBlockFile(const std::string& path, std::string* json) {
  json->clear();
  if (path.empty()) return false;
  std::string bytes;
  if (!qor_platform::ReadWholeFile(path, &bytes, kMaxWatchListFileBytes)) {
    PrintOpenFailure(path);
    return false;
  }
  Json::Value codes(Json::arrayValue);
  qor_platform::ByteCursor in(bytes);
  size_t width = 0;
  if (ReadBlockHeader(&in, false, &width) &&
      qor_platform::GbkFindFirstOf(path, "\\/") != std::string::npos) {
    int group = BlockGroupNumber(path);
    // In group 3 the record SH600000 becomes "SH600000,3"; group 0 adds nothing.
    std::string suffix = group ? "," + std::to_string(group) : "";
    const uint8_t* record = nullptr;
    // A partial record at the end stops the loop: 40 bytes after the header give two codes, and
    // the last 8 are dropped.
    while (in.Bytes(width, &record))
      codes.append(Json::Value(std::string(Trim(RecordText(record, width))) + suffix));
  }
  *json = CompactJson(codes.empty() ? Json::Value() : codes);
  return true;
}

}  // namespace watchlistport
