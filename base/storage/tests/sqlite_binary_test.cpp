// The binary encoding that keeps NUL and quote characters out of SQL text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/storage/sqlite_wrapper.h"

using namespace qor_base;

namespace {

// The encoded form is copied as C text, as SQL text would carry it. A NUL inside would cut it
// short and the decoded bytes would differ.
std::vector<unsigned char> RoundTrip(const std::vector<unsigned char>& bytes, std::string* encoded_out) {
  CppSQLite3Binary in;
  in.setBinary(bytes.data(), static_cast<int>(bytes.size()));
  std::string encoded(reinterpret_cast<const char*>(in.getEncoded()));
  if (encoded_out) *encoded_out = encoded;
  CppSQLite3Binary out;
  out.setEncoded(reinterpret_cast<const unsigned char*>(encoded.c_str()));
  int n = out.getBinaryLength();
  const unsigned char* p = out.getBinary();
  return std::vector<unsigned char>(p, p + n);
}

}  // namespace

TEST(SQLiteBinaryTest, EncodingsDecodeToTheSameBytesWithoutNulOrQuote) {
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::vector<unsigned char>> cases = {
      {0, 1, 39}, {0}, {255}, {39, 39, 39, 40, 0, 1, 2}, std::vector<unsigned char>(300, 0)};
  // With all 256 values present no offset avoids the special bytes, so this case must go through
  // the escapes.
  std::vector<unsigned char> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(i));
  cases.push_back(all);
  std::vector<unsigned char> noise(5000);
  for (auto& b : noise) b = static_cast<unsigned char>(random());
  cases.push_back(noise);
  for (const auto& bytes : cases) {
    std::string encoded;
    EXPECT_EQ(bytes, RoundTrip(bytes, &encoded)) << bytes.size();
    EXPECT_EQ(std::string::npos, encoded.find('\'')) << bytes.size();
  }
}

TEST(SQLiteBinaryTest, EmptyBlockIsX) {
  CppSQLite3Binary empty;
  // No bytes still encode to a visible "x" and not to empty text, and an object that was never set
  // gives the same.
  empty.setBinary(nullptr, 0);
  EXPECT_STREQ("x", reinterpret_cast<const char*>(empty.getEncoded()));
  CppSQLite3Binary unset;
  EXPECT_STREQ("x", reinterpret_cast<const char*>(unset.getEncoded()));
}

TEST(SQLiteBinaryTest, OffsetAvoidsBytesPresent) {
  // Offset 1 would need escapes for 1 and 2: with 1..40 present the encoder moves on.
  std::vector<unsigned char> bytes;
  for (int i = 1; i <= 40; ++i) bytes.push_back(static_cast<unsigned char>(i));
  CppSQLite3Binary b;
  b.setBinary(bytes.data(), static_cast<int>(bytes.size()));
  const unsigned char* encoded = b.getEncoded();
  // The encoder subtracts e from each byte, so e, e+1 and e+39 would turn into 0, 1 and 39. All
  // offsets up to 40 are themselves present; for 41 the values 41, 42 and 80 are absent. No escape
  // is needed, so the length is the offset byte plus 40 data bytes.
  EXPECT_EQ(41, encoded[0]);  // the first e with e, e+1 and e+39 all absent
  EXPECT_EQ(bytes.size() + 1, std::strlen(reinterpret_cast<const char*>(encoded)));
}

TEST(SQLiteBinaryTest, EmptyTextDecodesToNoBytes) {
  CppSQLite3Binary b;
  const unsigned char empty[] = {0};
  b.setEncoded(empty);
  EXPECT_EQ(0, b.getBinaryLength());
}

TEST(SQLiteBinaryTest, InvalidEscapeCannotBeDecoded) {
  CppSQLite3Binary b;
  // An unknown escape, and an escape cut by the end of the text.
  for (std::vector<unsigned char> bad : {std::vector<unsigned char>{5, 1, 9, 0}, {5, 7, 1, 0}}) {
    // Byte 5 is the offset and 1 starts an escape, followed by 9 in the first text and by the
    // terminator in the second. Setting the text does not throw; the error comes when it is
    // decoded.
    b.setEncoded(bad.data());
    try {
      b.getBinary();
      FAIL();
    } catch (const CppSQLite3Exception& e) {
      EXPECT_STREQ("CPPSQLITE_ERROR[1000]: Cannot decode binary", e.errorMessage());
    }
  }
}

TEST(SQLiteBinaryTest, CopiesAreIndependent) {
  const unsigned char bytes[] = {9, 8, 7};
  CppSQLite3Binary a;
  a.setBinary(bytes, 3);
  CppSQLite3Binary b(a);
  // Encodes the source after the copy was made, which must not change what the copy holds.
  a.getEncoded();
  EXPECT_EQ(3, b.getBinaryLength());
  EXPECT_EQ(0, std::memcmp(bytes, b.getBinary(), 3));
  CppSQLite3Binary c;
  c = a;
  EXPECT_EQ(3, c.getBinaryLength());
  EXPECT_EQ(0, std::memcmp(bytes, c.getBinary(), 3));
}
