// Settings files of arbitrary bytes: every key and value read, then a change.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/win/settings.h"

namespace {

// Reads up to 64 values of the key, then recurses into up to 64 subkeys. Keys at depth 8 still
// have their values read but are not descended from, which bounds the recursion whatever the file
// nests.
void Walk(win::HKEY key, int depth) {
  std::string name;
  win::DWORD type = 0;
  for (win::DWORD i = 0; i < 64 && win::RegEnumValue(key, i, &name, &type) == 0; ++i) {
    char buf[16];
    // Set again for each value, since the query overwrites it with the value's length.
    win::DWORD size = sizeof buf;
    win::RegQueryValueEx(key, name.c_str(), &type, buf, &size);
  }
  for (win::DWORD i = 0; depth < 8 && i < 64 && win::RegEnumKey(key, i, &name) == 0; ++i) {
    win::HKEY sub = 0;
    if (win::RegOpenKeyEx(key, name.c_str(), 0, win::KEY_READ, &sub) != 0) continue;
    Walk(sub, depth + 1);
    win::RegCloseKey(sub);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file = FuzzScratchFolder() + "/settings.reg";
  setenv("QOR_SETTINGS_FILE", file.c_str(), 1);
  WriteFuzzFile(file, data, size);
  for (win::HKEY root : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) Walk(root, 0);
  win::HKEY key = 0;
  if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Fuzz\\Key", win::KEY_ALL_ACCESS, &key, nullptr) != 0)
    abort();
  uint32_t v = 0x12345678, back = 0;
  win::DWORD back_size = 4;
  // Stored as "v" and read as "V": value names ignore case, and the four bytes must come back
  // unchanged.
  if (win::RegSetValueEx(key, "v", win::REG_DWORD, &v, 4) != 0 ||
      win::RegQueryValueEx(key, "V", nullptr, &back, &back_size) != 0 || back != v)
    abort();
  win::RegCloseKey(key);
  return 0;
}
