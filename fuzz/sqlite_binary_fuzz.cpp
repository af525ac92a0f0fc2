// Encoded binary texts of arbitrary bytes decoded, and each result encoded
// and decoded again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/storage/sqlite_wrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first NUL, as the text would be stored
  qor_base::CppSQLite3Binary encoded;
  encoded.setEncoded(reinterpret_cast<const unsigned char*>(text.c_str()));
  std::string bytes;
  try {
    int n = encoded.getBinaryLength();
    bytes.assign(reinterpret_cast<const char*>(encoded.getBinary()), n);
  } catch (const qor_base::CppSQLite3Exception&) {
    return 0;
  }
  qor_base::CppSQLite3Binary again;
  again.setBinary(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  const char* coded = reinterpret_cast<const char*>(again.getEncoded());
  if (std::strchr(coded, '\'')) abort();
  qor_base::CppSQLite3Binary back;
  back.setEncoded(reinterpret_cast<const unsigned char*>(coded));
  int m = back.getBinaryLength();
  if (std::string(reinterpret_cast<const char*>(back.getBinary()), m) != bytes) abort();
  return 0;
}
