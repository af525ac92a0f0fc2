/*
 * Reads go through a buffer laid over CFile while writes go straight down, so after a read the
 * file position can stand ahead of the reader by the unread bytes from begin_ to end_. Writing,
 * seeking and changing the length first give those bytes back through DropBuffer, and GetPosition
 * subtracts them. Text reads take bytes through NextByte, but the CString form of ReadString
 * searches the raw buffer for LF and drops the CR itself.
 */
#include "platform/mfc/stdio_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/mfc/exception.h"

namespace mfc {

namespace {

constexpr size_t kBlock = 64 * 1024;

}  // namespace

CStdioFile::CStdioFile(const char* name, unsigned flags) {
  CFileException error;
  if (!Open(name, flags, &error)) throw error;
}

bool CStdioFile::Open(const char* name, unsigned flags, CFileException* error) {
  begin_ = end_ = 0;
  text_ = !(flags & typeBinary);
  return CFile::Open(name, flags, error);
}

size_t CStdioFile::Buffer(size_t n) {
  size_t have = end_ - begin_;
  if (have >= n) return have;
  // The unread bytes move to the front so that the free room lies in one stretch behind them.
  // Pointers taken from Buffered() before this call no longer hold.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, have);
    begin_ = 0;
    end_ = have;
  }
  size_t want = std::max(n, kBlock);
  if (buffer_.size() < want) buffer_.resize(want);
  // CFile may give less than asked, so this repeats until `n` bytes stand or a read gives 0.
  // begin_ is 0 here, so end_ alone counts the unread bytes.
  while (end_ < n) {
    unsigned got = CFile::Read(buffer_.data() + end_, static_cast<unsigned>(buffer_.size() - end_));
    if (got == 0) break;
    end_ += got;
  }
  return end_ - begin_;
}

void CStdioFile::DropBuffer() {
  size_t unread = end_ - begin_;
  begin_ = end_ = 0;
  // With the file at 100 and 30 bytes unread, this seeks back to 70.
  if (unread) CFile::Seek(-static_cast<int64_t>(unread), current);
}

bool CStdioFile::NextByte(uint8_t* c) {
  size_t have = Buffer(1);
  if (have == 0) return false;
  *c = Buffered()[0];
  Consume(1);
  // Looking ahead may refill the buffer, which is why the CR was copied out and consumed first. A
  // CR without LF behind it, or at the end of the file, is passed on as it is.
  if (text_ && *c == '\r' && Buffer(1) && Buffered()[0] == '\n') {
    *c = '\n';
    Consume(1);
  }
  return true;
}

unsigned CStdioFile::Read(void* buffer, unsigned count) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  unsigned done = 0;
  if (text_) {
    while (done < count && NextByte(out + done)) ++done;
    return done;
  }
  size_t have = std::min<size_t>(end_ - begin_, count);
  std::memcpy(out, Buffered(), have);
  Consume(have);
  done = static_cast<unsigned>(have);
  if (done == count) return done;
  // Large reads go straight to the file; small ones through the buffer.
  if (count - done >= kBlock) {
    while (done < count) {
      unsigned got = CFile::Read(out + done, count - done);
      if (got == 0) break;
      done += got;
    }
    return done;
  }
  // Asked for 100 with 30 standing, the code above took 30; this fills the buffer for the other 70
  // and leaves the surplus for later reads.
  have = std::min<size_t>(Buffer(count - done), count - done);
  std::memcpy(out + done, Buffered(), have);
  Consume(have);
  return done + static_cast<unsigned>(have);
}

void CStdioFile::WriteRaw(const void* bytes, unsigned count) {
  DropBuffer();
  CFile::Write(bytes, count);
}

void CStdioFile::Write(const void* buffer, unsigned count) {
  if (!text_) return WriteRaw(buffer, count);
  const char* in = static_cast<const char*>(buffer);
  std::string out;
  out.reserve(count + count / 16);
  for (unsigned k = 0; k < count; ++k) {
    if (in[k] == '\n') out += '\r';
    out += in[k];
  }
  WriteRaw(out.data(), static_cast<unsigned>(out.size()));
}

uint64_t CStdioFile::Seek(int64_t offset, unsigned from) {
  // An offset from `current` must count from where the reader stands, not from the end of the
  // buffered block.
  DropBuffer();
  return CFile::Seek(offset, from);
}

uint64_t CStdioFile::GetPosition() const { return CFile::GetPosition() - (end_ - begin_); }

void CStdioFile::SetLength(uint64_t length) {
  DropBuffer();
  CFile::SetLength(length);
}

void CStdioFile::Close() {
  begin_ = end_ = 0;
  CFile::Close();
}

char* CStdioFile::ReadString(char* buffer, unsigned max) {
  if (!buffer || max == 0) return nullptr;
  unsigned n = 0;
  uint8_t c = 0;
  while (n + 1 < max && NextByte(&c)) {
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  // A `max` of 1 has room for the zero only, so it gives an empty text rather than the null that
  // means the end.
  return n == 0 && max > 1 ? nullptr : buffer;
}

bool CStdioFile::ReadString(CString& line) {
  std::string text;
  bool any = false, ended = false;
  while (!ended) {
    size_t have = Buffer(1);
    if (have == 0) break;
    any = true;
    const uint8_t* p = Buffered();
    const void* lf = std::memchr(p, '\n', have);
    size_t take = lf ? static_cast<const uint8_t*>(lf) - p + 1 : have;
    text.append(reinterpret_cast<const char*>(p), take);
    Consume(take);
    ended = lf != nullptr;
  }
  if (ended) {
    // The CR is looked for in the joined text, since it and its LF may have come from different
    // fills of the buffer.
    text.pop_back();
    if (text_ && !text.empty() && text.back() == '\r') text.pop_back();
  }
  line = CString(std::move(text));
  return any;
}

void CStdioFile::WriteString(const char* text) {
  if (!text) AfxThrowInvalidArgException();
  Write(text, static_cast<unsigned>(std::strlen(text)));
}

}  // namespace mfc
