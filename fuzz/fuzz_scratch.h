// A scratch folder for fuzz targets that read their input from a file.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

inline const std::string& FuzzScratchFolder() {
  static const std::string folder = [] {
    char templ[] = "/tmp/qor_fuzz_XXXXXX";
    const char* d = mkdtemp(templ);
    std::string path = d ? d : "/tmp";
    static std::string cleanup = "rm -rf " + path;
    atexit([] { system(cleanup.c_str()); });
    return path;
  }();
  return folder;
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
