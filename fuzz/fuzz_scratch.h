// A scratch folder for fuzz targets that read their input from a file.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/testing/scratch_folder.h"

// One folder for the whole run, removed at exit.
inline const std::string& FuzzScratchFolder() {
  static const qor_test::ScratchFolder folder("qor_fuzz");
  return folder.path();
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
