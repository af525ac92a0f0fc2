// Private-profile files of arbitrary bytes: every section and key read, then a write.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "platform/win/profile.h"

namespace {

// A piece ends at each NUL, so "a\0b\0" gives "a" and "b"; text after the last NUL is dropped, and
// two NULs in a row give an empty piece.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != '\0') continue;
    out.push_back(list.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file = FuzzScratchFolder() + "/fuzz.ini";
  WriteFuzzFile(file, data, size);
  const char* name = file.c_str();
  // A null section asks for the section names, and a null key below for one section's key names,
  // both as NUL-separated lists.
  std::vector<std::string> sections = Split(win::GetPrivateProfileString(nullptr, nullptr, "", name));
  for (size_t s = 0; s < sections.size() && s < 32; ++s) {
    const char* section = sections[s].c_str();
    for (const std::string& key : Split(win::GetPrivateProfileString(section, nullptr, "", name))) {
      // Room for two characters and the NUL, so longer values must be cut.
      char small[3];
      win::GetPrivateProfileString(section, key.c_str(), "d", small, sizeof small, name);
      win::GetPrivateProfileInt(section, key.c_str(), 7, name);
    }
  }
  if (!win::WritePrivateProfileString("fuzz", "key", "value", name)) return 0;
  // Names match without regard to case.
  if (win::GetPrivateProfileString("FUZZ", "KEY", "", name) != "value") abort();
  // A null key deletes the whole section, so the next read must fall back to its default.
  win::WritePrivateProfileString("fuzz", nullptr, nullptr, name);
  if (win::GetPrivateProfileString("fuzz", "key", "gone", name) != "gone") abort();
  return 0;
}
