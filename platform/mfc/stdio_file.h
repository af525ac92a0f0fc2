// CStdioFile: a CFile read through a buffer, line by line, in text or binary
// mode, as MFC's buffered stream file reads and writes.
//
// Text mode (the default, or typeText) turns each CR LF into LF on reading
// and each LF into CR LF on writing; typeBinary passes every byte as it is.
// Reads are buffered, writes are not: a write or seek after reads first puts
// the file position back where the reader stands. Failures of the file
// throw CFileException as CFile's do. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mfc/file.h"
#include "platform/mfc/string.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  CStdioFile(const char* name, unsigned flags);  // throws CFileException
  ~CStdioFile() override = default;

  bool Open(const char* name, unsigned flags, CFileException* error = nullptr) override;
  unsigned Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;
  uint64_t Seek(int64_t offset, unsigned from) override;
  // Where the reader stands, buffered bytes not yet read excluded.
  uint64_t GetPosition() const override;
  void SetLength(uint64_t length) override;
  void Close() override;

  // Reads one line into `buffer` as fgets does: through its LF (kept), at
  // most `max` - 1 bytes, then a zero. Null when the file ends before any
  // byte is read (or `max` is 0).
  virtual char* ReadString(char* buffer, unsigned max);
  // Reads one whole line, of any length, without its LF (and in text mode
  // without the CR before it). False when the file ends before any byte.
  virtual bool ReadString(CString& line);
  // Writes the text up to its zero; a null text throws CInvalidArgException*.
  virtual void WriteString(const char* text);

  bool IsTextMode() const { return text_; }

 protected:
  // Makes at least `n` unread bytes stand in the buffer unless the file ends
  // first, and returns how many stand there (0 at the end of the file).
  size_t Buffer(size_t n);
  const uint8_t* Buffered() const { return buffer_.data() + begin_; }
  // Marks `n` buffered bytes (at most those standing) as read.
  void Consume(size_t n) { begin_ += n; }
  // Writes the bytes as they are, in either mode.
  void WriteRaw(const void* bytes, unsigned count);

 private:
  // Puts the file position back at the reader's and empties the buffer.
  void DropBuffer();
  // The next byte with text mode's CR LF turned into LF; false at the end.
  bool NextByte(uint8_t* c);

  std::vector<uint8_t> buffer_;
  size_t begin_ = 0, end_ = 0;  // the unread bytes
  bool text_ = true;
};

}  // namespace mfc
