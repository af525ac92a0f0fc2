#include "base/crypto/crc32.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "base/runtime/lazy_singleton.h"
#include "platform/file/file.h"

namespace qor_base {

namespace {
// Made before the first call, so that its lock exists when the instance is made.
LazySingleton<CRC32> g_crc32;
}  // namespace

// The table is only read once it is made, so no lock guards its use.
CRC32* CRC32::GetInstance() { return g_crc32.Get(); }

CRC32::CRC32() { Init(); }

CRC32& CRC32::operator=(const CRC32& other) {
  std::memcpy(table_, other.table_, sizeof table_);
  return *this;
}

uint32_t CRC32::Reflect(uint32_t value, int bits) {
  uint32_t out = 0;
  for (int i = 0; i < bits && i < 32; ++i)
    if (value & (uint32_t(1) << i)) out |= uint32_t(1) << (bits - 1 - i);
  return out;
}

void CRC32::InitCRC32Table() {
  const uint32_t polynomial = 0x04C11DB7;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = Reflect(i, 8) << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r << 1) ^ ((r & 0x80000000u) ? polynomial : 0);
    table_[i] = Reflect(r, 32);
  }
}

void CRC32::GetCRC(uint32_t& running, const unsigned char* bytes, uint32_t length) const {
  // zlib computes the same CRC with the same table, many bytes a step; it adds
  // the start and final XOR itself, which the running value leaves out.
  running = uint32_t(crc32_z(running ^ 0xFFFFFFFFu, bytes, length)) ^ 0xFFFFFFFFu;
}

uint32_t CRC32::GetCRC(const unsigned char* bytes, uint32_t length) const {
  uint32_t running = 0xFFFFFFFFu;
  if (length) GetCRC(running, bytes, length);
  return running ^ 0xFFFFFFFFu;
}

uint32_t CRC32::GetFileCRC(const char* path, uint64_t* size) const {
  if (!path) return 0;
  // A folder is no file to read: the file layer does not open it.
  win::File file;
  uint64_t end = 0;
  if (!file.Open(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                 win::OPEN_EXISTING) ||
      !file.GetSize(&end))
    return 0;
  if (size) *size = end;
  constexpr size_t kChunk = 102400;
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunk]);
  uint32_t running = 0xFFFFFFFFu;
  uint64_t left = end;
  while (left > 0) {
    const win::DWORD want = left < kChunk ? win::DWORD(left) : win::DWORD(kChunk);
    win::DWORD got = 0;
    if (!file.Read(chunk.get(), want, &got) || got != want) {
      running = 0;
      break;
    }
    GetCRC(running, chunk.get(), got);
    left -= want;
  }
  if (end == 0 || running == 0) return 0;
  return running ^ 0xFFFFFFFFu;
}

}  // namespace qor_base
