// CRC-32 (ISO-HDLC: zlib, PNG, ZIP) of memory blocks and whole files.
#pragma once

#include <cstdint>

#include "qor_base_export.h"

namespace qor_base {

template <typename T>
class LazySingleton;

class QOR_BASE_API CRC32 {
 public:
  // The process-wide instance; made, and its table filled, once on first use
  // under its own lock; destroyed when libqor_base.so unloads.
  static CRC32* GetInstance();

  uint32_t GetCRC(const unsigned char* bytes, uint32_t length) const;
  // The CRC of a file's contents; 0 when it cannot be opened or read (and for
  // an empty file). The size is written only when the file opens.
  uint32_t GetFileCRC(const char* path, uint64_t* size = nullptr) const;

  // The lookup table of the reflected polynomial 0x04C11DB7.
  const uint32_t* Table() const { return table_; }

  CRC32& operator=(const CRC32& other);

 private:
  friend class LazySingleton<CRC32>;
  CRC32();
  CRC32(const CRC32&) = delete;

  void InitCRC32Table();
  void Init() { InitCRC32Table(); }
  static uint32_t Reflect(uint32_t value, int bits);
  // The running value without start value or final XOR.
  void GetCRC(uint32_t& running, const unsigned char* bytes, uint32_t length) const;

  uint32_t table_[256];
};

}  // namespace qor_base
