/*
 * Reads and writes whole store files by path. WriteStoreFile fills a ".tmp" neighbour first and
 * hands it to ReplaceStoreFile, so the target is not touched until the new content has its full
 * length.
 */
#include "base/storage/store_whole_file_internal.h"

#include <algorithm>
#include <vector>

#include "base/storage/file_log_internal.h"
#include "base/storage/qor_file.h"
#include "base/storage/qor_file_system_internal.h"
#include "base/storage/store_name_internal.h"

namespace qor_base {

bool ReadStoreFile(const char* path, std::string& bytes) {
  CQorFile file;
  // A failed open leaves bytes as it was; an empty file is a success with empty bytes.
  if (!path || !file.Open(path, CQorFile::modeRead)) return false;
  const uint32_t length = static_cast<uint32_t>(file.GetLength());
  bytes.assign(length, '\0');
  file.SeekToBegin();
  // A short read leaves the rest zero.
  if (length) file.Read(&bytes[0], length);
  return true;
}

bool WriteStoreFile(const char* path, const std::string& bytes) {
  if (!path) return false;
  const std::string temp = std::string(path) + ".tmp";
  {
    // The inner scope destroys this file object before the replacement starts.
    CQorFile file;
    if (!file.Open(temp.c_str(), CQorFile::modeCreate | CQorFile::modeReadWrite)) return false;
    file.Write(bytes.data(), bytes.size());
    // The result of Write is not seen here, so the file's length shows whether everything was
    // stored.
    if (file.GetLength() != bytes.size()) {
      file.Close();
      CQorFile::Remove(temp.c_str());
      return false;
    }
  }
  if (ReplaceStoreFile(temp.c_str(), path)) return true;
  CQorFile::Remove(temp.c_str());
  return false;
}

bool ReplaceStoreFile(const char* from, const char* to) {
  FileSystemLog();
  StoreName source, target;
  if (!MakeStoreName(from, &source) || !MakeStoreName(to, &target)) {
    LogFileSystem(QorLog::kError, "替换文件失败, 原因：非法文件名;");
    return false;
  }
  CQorFileSystem* store = CQorFileSystem::Instance();
  if (!store || !store->Replace(source.name.c_str(), target.name.c_str())) {
    LogFileSystem(QorLog::kError, "文件\"%s\"替换文件\"%s\"失败;", from, to);
    return false;
  }
  return true;
}

bool StoreFileExists(const char* path) {
  StoreName name;
  if (!MakeStoreName(path, &name)) return false;
  CQorFileSystem* store = CQorFileSystem::Instance();
  std::vector<std::string> names;
  if (!store || !store->ListFolder(name.name.c_str(), names)) return false;
  // A listing with entries is not enough: one must equal the whole key, so "cfg\a.xml.tmp" does
  // not count as "cfg\a.xml".
  return std::find(names.begin(), names.end(), name.name) != names.end();
}

}  // namespace qor_base
