/*
 * Extends the MFC text file with UTF-16 little-endian files, while callers keep working in the
 * ANSI code page. Open looks for the byte-order mark and remembers the answer, which then decides
 * how ReadString reads. Writing in UTF-16 is chosen separately, by a flag given to Open. Wide
 * lines are collected from the buffer unit by unit, then converted and cut to a byte limit.
 */
#include "components/watchlistport/stdio_file_ex_internal.h"

#include <cstring>
#include <string>

#include "platform/file/file.h"
#include "platform/mfc/exception.h"
#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

bool CStdioFileEx::IsFileUnicode(const std::string& path) {
  win::File file;
  if (!file.Open(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                 win::OPEN_EXISTING))
    return false;
  unsigned char mark[2] = {};
  win::DWORD done = 0;
  // A file shorter than two bytes cannot hold the mark and counts as not Unicode.
  return file.Read(mark, 2, &done) && done == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
}

void CStdioFileEx::SetFilePath(const char* name) {
  if (!name) mfc::AfxThrowInvalidArgException();
  mfc::CStdioFile::SetFilePath(name);
}

bool CStdioFileEx::Open(const char* name, unsigned flags, mfc::CFileException* error) {
  write_unicode_ = flags & modeWriteUnicode;
  // The flag is this class's own, so it is removed before the base class sees the flags.
  flags &= ~modeWriteUnicode;
  unicode_ = name && IsFileUnicode(name);
  const unsigned writes = modeCreate | modeWrite | modeReadWrite;
  // Only files opened purely for reading are switched to binary; text translation would work on
  // single bytes and could break units apart.
  if (unicode_ && (flags & typeText) && !(flags & writes)) flags = (flags & ~typeText) | typeBinary;
  return mfc::CStdioFile::Open(name, flags, error);
}

bool CStdioFileEx::ReadString(mfc::CString& line) {
  if (unicode_) return ReadWideLine(line);
  if (!mfc::CStdioFile::ReadString(line)) return false;
  // A binary-mode read keeps the CR of a CR LF.
  if (!line.IsEmpty() && line.GetAt(line.GetLength() - 1) == '\r') line = line.Left(line.GetLength() - 1);
  return true;
}

bool CStdioFileEx::ReadWideLine(mfc::CString& line) {
  if (GetPosition() == 0 && Buffer(2) >= 2 && Buffered()[0] == 0xFF && Buffered()[1] == 0xFE) Consume(2);
  std::u16string units;
  bool any = false, ended = false;
  while (!ended) {
    // Rounded down to whole units: 5 buffered bytes give 4, and the odd one waits for the next
    // round.
    size_t have = Buffer(2) & ~size_t{1};
    if (have == 0) break;  // the end, or one odd byte before it
    any = true;
    const uint8_t* p = Buffered();
    size_t k = 0;
    for (; k < have; k += 2) {
      char16_t unit = static_cast<char16_t>(p[k] | p[k + 1] << 8);
      // Units beyond the limit are dropped but still consumed, so the rest of an overlong line
      // does not turn up as the next line.
      if (units.size() < kMaxUnits) units += unit;
      if (unit == u'\n') {
        ended = true;
        k += 2;
        break;
      }
    }
    Consume(k);
  }
  if (!any) {
    line.Empty();
    return false;
  }
  // In an overlong line the line feed itself may have been dropped, so the last unit is checked
  // before it is removed.
  if (ended && !units.empty() && units.back() == u'\n') units.pop_back();
  if (!units.empty() && units.back() == u'\r') units.pop_back();
  std::string text;
  if (!units.empty()) {
    const int n = static_cast<int>(units.size());
    // The first call only measures; the second fills the text.
    text.resize(win::WideCharToMultiByte(win::CP_ACP, units.data(), n, nullptr, 0, "#", nullptr));
    win::WideCharToMultiByte(win::CP_ACP, units.data(), n, text.data(), static_cast<int>(text.size()),
                             "#", nullptr);
    size_t keep = 0;
    // Advances by whole characters, so the cut never splits a double-byte one, and the result
    // stays below kMaxBytes.
    while (keep < text.size() && keep + qor_platform::GbkCharSize(text, keep) < kMaxBytes)
      keep += qor_platform::GbkCharSize(text, keep);
    text.resize(keep);
  }
  line = mfc::CString(std::move(text));
  return true;
}

void CStdioFileEx::WriteString(const char* text) {
  if (!write_unicode_) return mfc::CStdioFile::WriteString(text);
  if (!text) mfc::AfxThrowInvalidArgException();
  // The mark goes in only at the start of the file, not before each string.
  if (GetPosition() == 0) WriteRaw("\xFF\xFE", 2);
  std::u16string units = qor_platform::GbkToUtf16(std::string_view(text, std::strlen(text)));
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  WriteRaw(bytes.data(), static_cast<unsigned>(bytes.size()));
}

}  // namespace watchlistport
