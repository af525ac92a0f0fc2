// Code-page conversions of arbitrary bytes: no overrun, and the round trips hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string from_gbk = qor_platform::GbkToUtf16(bytes);
  std::u16string from_utf8 = qor_platform::Utf8ToUtf16(bytes);
  if (from_gbk.size() > bytes.size() || from_utf8.size() > bytes.size()) abort();
  // Text decoded from 936 is what 936 holds: it encodes back without a default.
  std::string gbk_again = qor_platform::Utf16ToGbk(from_gbk);
  if (qor_platform::GbkToUtf16(gbk_again) != from_gbk) abort();
  // UTF-16 made of whole characters survives UTF-8.
  if (qor_platform::Utf8ToUtf16(qor_platform::Utf16ToUtf8(from_utf8)) != from_utf8) abort();
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i + 1 < size; i += 2)
    units[i / 2] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
  for (uint32_t page : {win::CP_GBK, win::CP_UTF8}) {
    int n = win::WideCharToMultiByte(page, units.data(), static_cast<int>(units.size()), nullptr, 0,
                                     nullptr, nullptr);
    if (units.empty()) continue;
    std::string out(static_cast<size_t>(n), '\0');
    if (win::WideCharToMultiByte(page, units.data(), static_cast<int>(units.size()), out.data(), n,
                                 nullptr, nullptr) != n)
      abort();
    int m = win::MultiByteToWideChar(page, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (!bytes.empty() && m <= 0) abort();
  }
  return 0;
}
