// A scratch folder per test, and running the command-line tools the results are checked against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/scratch_folder.h"

class CryptoTest : public ::testing::Test {
 public:
  // Public because helpers outside the class, such as MD5Hex, call it. The high half of a byte
  // comes first: 0x4F gives "4f".
  static std::string Hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      out += digits[bytes[i] >> 4];
      out += digits[bytes[i] & 15];
    }
    return out;
  }

 protected:
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a tool or the library opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path;
  }
  static std::vector<unsigned char> Read(const std::string& path) {
    // A file that cannot be opened yields an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The standard output of a shell command.
  static std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The output is read to its end before closing, so the command cannot block on a full pipe. A
    // non-zero exit status fails the test but still returns the output.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
  }
  static std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) {
      // A linear congruential step; unsigned overflow wraps by definition. The byte comes from
      // bits 16 to 23, as the lowest bits of such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      b = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
  }

  // Must be declared before dir_, which is initialized from it.
  qor_test::ScratchFolder scratch_{"qor_crypto"};
  const std::string dir_ = scratch_.path();
};
