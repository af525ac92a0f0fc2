/*
 * Puts a text or binary mode on top of the base file object. Open records the mode in type_, and
 * the reading and writing methods check it first: a call of the wrong kind is logged and moves no
 * data. Both ReadString forms share ReadLine, which reads ahead in chunks and then seeks back to
 * the start of the next line.
 */
#include "base/storage/stdio_qor_file.h"

#include <cstring>

#include "base/storage/file_log_internal.h"
#include "base/storage/store_name_internal.h"

namespace qor_base {

namespace {

constexpr int kError = QorLog::kError;
constexpr uint64_t kLineChunk = 4096;

}  // namespace

bool CStdioQorFile::Open(const char* path, unsigned mode) {
  StoreName name;
  if (!MakeStoreName(path, &name)) {
    LogFileSystem(kError, "文件打开失败, 原因：非法文件名;");
    return false;
  }
  if ((mode & typeText) && (mode & typeBinary)) return false;
  // The base class gets the mode without typeText. type_ is set only after the base has opened the
  // file, so a failed call leaves the earlier value.
  if (!CQorFile::Open(path, mode & ~unsigned{typeText})) return false;
  type_ = (mode & typeText) ? typeText : (mode & typeBinary) ? typeBinary : typeText;
  return true;
}

uint64_t CStdioQorFile::Read(void* buffer, uint64_t count) {
  if (type_ != typeBinary) {
    LogFileSystem(kError, "读取二进制数据失败, 原因：读取模式错误;");
    return 0;
  }
  return CQorFile::Read(buffer, count);
}

void CStdioQorFile::Write(const void* buffer, uint64_t count) {
  if (type_ != typeBinary) {
    LogFileSystem(kError, "写入二进制数据失败, 原因：写入模式错误;");
    return;
  }
  CQorFile::Write(buffer, count);
}

void CStdioQorFile::WriteString(const char* text) {
  if (type_ != typeText) {
    LogFileSystem(kError, "写入文本数据失败, 原因：写入模式错误;");
    return;
  }
  if (!text) return;
  std::string out;
  // Scanning bytes is enough for GBK text, since no trail byte is as low as a line feed.
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') out += '\r';
    out += *c;
  }
  CQorFile::Write(out.data(), out.size());
}

bool CStdioQorFile::ReadLine(std::string& line, bool* line_feed) {
  line.clear();
  *line_feed = false;
  char chunk[kLineChunk];
  for (;;) {
    const uint64_t n = CQorFile::Read(chunk, sizeof chunk);
    // At the end of the file, text gathered from earlier chunks still counts as a last line.
    if (n == 0) return !line.empty();
    const void* found = std::memchr(chunk, '\n', static_cast<size_t>(n));
    if (!found) {
      line.append(chunk, static_cast<size_t>(n));
      continue;
    }
    // With n = 10 and the line feed at i = 3, the seek below moves by 4 - 10 = -6.
    const size_t i = static_cast<size_t>(static_cast<const char*>(found) - chunk);
    line.append(chunk, i);
    // Testing the joined line also catches a carriage return that ended the previous chunk.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Back to just after the line feed.
    Seek(static_cast<int64_t>(i + 1) - static_cast<int64_t>(n), current);
    *line_feed = true;
    return true;
  }
}

bool CStdioQorFile::ReadString(std::string& line) {
  if (type_ != typeText) {
    LogFileSystem(kError, "读取文本数据失败, 原因：读取模式错误;");
    return false;
  }
  bool line_feed = false;
  return ReadLine(line, &line_feed);
}

char* CStdioQorFile::ReadString(char* buffer, unsigned size) {
  if (type_ != typeText) {
    LogFileSystem(kError, "读取文本数据失败, 原因：读取模式错误;");
    return nullptr;
  }
  if (!buffer || size == 0) return nullptr;
  std::string line;
  bool line_feed = false;
  if (!ReadLine(line, &line_feed)) return nullptr;
  if (line_feed) line += '\n';
  // One byte is kept for the NUL: "abcd" with size 4 gives "abc". ReadLine has already passed the
  // whole line, so the next call does not return the rest.
  const size_t n = line.size() < size ? line.size() : size - 1;
  std::memcpy(buffer, line.data(), n);
  buffer[n] = '\0';
  return buffer;
}

}  // namespace qor_base
