/*
 * Writes the groups of a JSON object to disk, one block file per member whose name holds the mark.
 * Each member is checked, cut down to its codes, encoded in memory and written before the next is
 * looked at. An unsuitable member only turns the final answer false, while a file failure ends the
 * run.
 */
#include <jsoncpp/json/json.h>

#include <vector>

#include "components/watchlistport/block_file_internal.h"
#include "components/watchlistport/block_files_internal.h"
#include "components/watchlistport/json_text_internal.h"
#include "components/watchlistport/open_failure_internal.h"
#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

namespace {

// "自选" in GBK.
constexpr char kWatchListMark[] = "\xD7\xD4\xD1\xA1";

// A group name that names a file inside the folder and no other.
bool StaysInFolder(const std::string& name) {
  return qor_platform::GbkFindFirstOf(name, "\\/") == std::string::npos &&
         qor_platform::GbkFind(name, "..") == std::string::npos && name.find('\0') == std::string::npos;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  win::File file;
  // CREATE_ALWAYS empties an existing file, so its former contents are gone even when the write
  // below fails.
  if (!file.Open(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS)) return false;
  win::DWORD done = 0;
  return file.Write(bytes.data(), static_cast<win::DWORD>(bytes.size()), &done) && done == bytes.size();
}

}  // namespace

bool WriteBlockFiles(const std::string& folder, const std::string& groups_json) {
  Json::Value root;
  if (!ParseJson(groups_json, &root) || !root.isObject()) return false;
  bool all_written = true;
  for (const std::string& name : root.getMemberNames()) {
    if (qor_platform::GbkFind(name, kWatchListMark) == std::string::npos) continue;
    const std::string path = folder + name + ".BLK";
    // Tested after the mark, so a name without the mark is passed over silently and does not turn
    // the result false.
    if (!StaysInFolder(name)) {
      PrintOpenFailure(mfc::CFileException(mfc::CFileException::badPath,
                                           static_cast<int>(win::ERROR_INVALID_NAME), path));
      all_written = false;
      continue;
    }
    const Json::Value& list = static_cast<const Json::Value&>(root)[name];
    if (!list.isArray()) {
      all_written = false;
      continue;
    }
    std::vector<std::string> codes;
    for (const Json::Value& element : list) {
      if (!element.isString()) continue;
      std::string text = element.asString();
      size_t dot = qor_platform::GbkFind(text, '.');
      // The dot's position is the code's length: "SH600000.x" gives 8, a dot at 16 just fills a
      // record, and one at 17 is skipped. EncodeBlockFile relies on this bound when it copies the
      // code.
      if (dot == std::string::npos || dot > kBlockRecordBytes) continue;
      text.resize(dot);
      codes.push_back(std::move(text));
    }
    if (!WriteFile(path, EncodeBlockFile(codes))) {
      PrintOpenFailure(path);
      return false;
    }
  }
  return all_written;
}

}  // namespace watchlistport
