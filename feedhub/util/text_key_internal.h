// The 64-bit key through which feedhub compares names and values (conditions,
// caches, indexes): two texts are taken as equal when their keys are.
#pragma once

#include <cstdint>

namespace datamodule_util {

// Low 32 bits: the CRC with polynomial 0x1021 and start value 0, kept in a
// 32-bit register that is never cut back to 16 bits (its low 16 bits are the
// CRC-16/XMODEM of the text). High 32 bits: h = (h * 16777619) ^ byte over the
// bytes from h = 0. An empty text has the key 0. Any thread.
uint64_t TextKey(const char* data, unsigned length);

}  // namespace datamodule_util
