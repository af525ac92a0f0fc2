/*
 * Passes a group set through a temporary file: one side writes it as text lines, the other reads
 * the lines back as a JSON array and removes the file. The reader returns the lines as they stand
 * and does not split code from value. A merge file can therefore be read successfully only once.
 */
#include "components/watchlistport/merge_file_internal.h"

#include <jsoncpp/json/json.h>

#include "components/watchlistport/json_text_internal.h"
#include "platform/file/file.h"
#include "platform/file/file_ops.h"
#include "platform/mfc/stdio_file.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

namespace {

std::string MergeText(const GroupSet& set) {
  std::string text = "ver=1.0\n";
  for (int g = 0; g < kGroupCount; ++g) {
    const WatchGroup& group = set[g];
    for (const std::string& code : group.codes) {
      text += code;
      uint16_t value = group.values.at(code);
      // Value 3 gives "SH600000,3"; value 0 gives the bare code. The upper bound also keeps the
      // value a single digit.
      if (value >= 1 && value <= 8) {
        text += ',';
        text += static_cast<char>('0' + value);
      }
      text += '\n';
    }
  }
  return text;
}

}  // namespace

bool WriteMergeFile(const GroupSet& set, std::string* path) {
  path->clear();
  std::string name;
  // The 0 lets the system choose the number and create the file, which is why the open below
  // truncates an existing one.
  if (win::GetTempFileName(win::GetTempPath(), "selfstock", 0, &name) == 0) return false;
  const std::string text = MergeText(set);
  bool written = false;
  {
    // The file was just made ours alone; a link put in its place is refused.
    win::File file;
    win::DWORD done = 0;
    written = file.Open(name, win::GENERIC_WRITE, 0, win::TRUNCATE_EXISTING,
                        win::FILE_FLAG_OPEN_REPARSE_POINT) &&
              file.Write(text.data(), static_cast<win::DWORD>(text.size()), &done) && done == text.size();
  }
  // The block above has closed the file by now; it was opened without sharing, which would stand
  // in the way of the delete.
  if (!written) {
    win::DeleteFile(name);
    return false;
  }
  *path = name;
  return true;
}

bool ReadMergeFile(const std::string& path, std::string* json) {
  json->clear();
  if (path.empty()) return false;
  Json::Value lines(Json::arrayValue);
  try {
    mfc::CStdioFile file;
    if (!file.Open(path.c_str(), mfc::CFile::modeRead | mfc::CFile::typeText)) return false;
    mfc::CString line;
    if (file.ReadString(line) && qor_platform::GbkEqualNoCase(line.str(), "ver=1.0"))
      while (file.ReadString(line)) lines.append(line.str());
  } catch (const mfc::CFileException&) {
    return false;
  }
  // A failed open or read returns earlier and leaves the file in place; a wrong first line does
  // not.
  win::DeleteFile(path);
  *json = CompactJson(lines.empty() ? Json::Value() : lines);
  return true;
}

}  // namespace watchlistport
