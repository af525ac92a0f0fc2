// CStdioFileEx: CStdioFile that also reads text files in UTF-16
// little-endian (those that begin with the mark FF FE), as other programs'
// watch-list files may be, and hands their lines on as GBK.
//
// Opening tests the file for the mark; a UTF-16 file asked for in text mode
// for reading only is opened in binary mode instead. Reading a line of a
// UTF-16 file skips the mark at position 0, reads up to its line feed, keeps
// at most kMaxUnits units of it (the rest of a longer line is passed over),
// converts them to GBK with "#" for a character GBK cannot hold and keeps at
// most kMaxBytes - 1 bytes, on a whole character. Lines of other files come
// from CStdioFile's reader. Either way the line comes without its CR LF or LF.
// Failures of the file throw CFileException, as CStdioFile's do.
#pragma once

#include <string>

#include "platform/mfc/stdio_file.h"

namespace watchlistport {

class CStdioFileEx : public mfc::CStdioFile {
 public:
  // The class's own open flag: WriteString writes UTF-16 with its mark.
  static constexpr unsigned modeWriteUnicode = 0x20000;
  static constexpr size_t kMaxUnits = 4095;  // of a wide line reader's 4096
  static constexpr size_t kMaxBytes = 4096;  // after conversion, with the zero

  // True when the file can be opened and begins with FF FE.
  static bool IsFileUnicode(const std::string& path);

  // A null name throws CInvalidArgException*.
  void SetFilePath(const char* name) override;
  bool Open(const char* name, unsigned flags, mfc::CFileException* error = nullptr) override;
  bool ReadString(mfc::CString& line) override;
  using mfc::CStdioFile::ReadString;
  // With modeWriteUnicode: FF FE first when at position 0, then the text in
  // UTF-16; otherwise CStdioFile's writer.
  void WriteString(const char* text) override;

  bool IsUnicode() const { return unicode_; }

 private:
  bool ReadWideLine(mfc::CString& line);

  bool unicode_ = false;
  bool write_unicode_ = false;
};

}  // namespace watchlistport
