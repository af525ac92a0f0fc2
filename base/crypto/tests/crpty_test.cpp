/*
 * Checks the MD5, Base64 and AES-CBC calls against fixed vectors and against md5sum, base64 and
 * openssl run through the shell. For the tool checks the fixture writes random bytes to a scratch
 * file, the tool reads that file, and its output must match the library's result on the same
 * bytes. The AES tests take the key and default vector from the library's internal header, so
 * openssl works with the same values.
 */
#include "base/crypto/crpty.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/crypto/aes_key_internal.h"
#include "base/crypto/tests/crypto_fixture.h"

namespace {

using qor_base::crpty;
using Crpty = CryptoTest;

// MD5String gets no length, so the text must not contain a zero byte.
std::string MD5Hex(const std::string& text) {
  unsigned char digest[16];
  crpty::MD5String(text.c_str(), digest);
  return CryptoTest::Hex(digest, 16);
}

// Twice the size plus 8 leaves room for four characters per group of three bytes begun: one byte
// needs 4 and gets 10. A refused capacity would return 0 and show up as an empty string.
std::string Encode(const std::string& text) {
  std::vector<char> out(text.size() * 2 + 8);
  const int n = crpty::Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()),
                                    out.data(), int(out.size()));
  return std::string(out.data(), size_t(n));
}

TEST_F(Crpty, MD5OfTheRfcSuite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Each text goes through both the zero-terminated call and the one with a length, so the two
  // must also agree with each other.
  for (const auto& c : cases) {
    EXPECT_EQ(MD5Hex(c.text), c.digest) << c.text;
    unsigned char digest[16];
    crpty::MD5Data(reinterpret_cast<const unsigned char*>(c.text), int(std::strlen(c.text)), digest);
    EXPECT_EQ(Hex(digest, 16), c.digest) << c.text;
  }
}

TEST_F(Crpty, MD5FilesAgreeWithCoreutils) {
  unsigned char digest[16];
  // MD5 works on 64-byte blocks: 1024 is exactly 16 of them, 1023 ends one byte short, 1025 runs
  // one byte into the next, and 0 leaves padding alone.
  for (size_t n : {0u, 1u, 1023u, 1024u, 1025u, 100000u}) {
    const std::string path = Write("data" + std::to_string(n), RandomBytes(n, unsigned(n) + 1));
    EXPECT_EQ(crpty::MD5File(path.c_str(), digest), 1);
    // md5sum prints the digest before the file name; its 16 bytes take the first 32 characters.
    EXPECT_EQ(Hex(digest, 16), Run("md5sum '" + path + "'").substr(0, 32)) << n;
  }
  // Filled with 0xAA first, so the zeros found after the failure must have been written by the
  // call.
  std::memset(digest, 0xAA, sizeof digest);
  EXPECT_EQ(crpty::MD5File((dir_ + "/missing").c_str(), digest), 0);
  for (unsigned char b : digest) EXPECT_EQ(b, 0);
  std::memset(digest, 0xAA, sizeof digest);
  EXPECT_EQ(crpty::MD5File(dir_.c_str(), digest), 0);  // a folder cannot be read
  for (unsigned char b : digest) EXPECT_EQ(b, 0);
}

TEST_F(Crpty, Base64OfTheRfcVectors) {
  const struct {
    const char* data;
    const char* text;
  } cases[] = {
      {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.data), c.text) << c.data;
    unsigned char out[16];
    // The largest case has 8 characters and needs a capacity of 3 * 8 / 4 + 2 = 8, so 16 is enough
    // for the whole table.
    const int n = crpty::Base64Decode(c.text, int(std::strlen(c.text)), out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), c.data) << c.text;
  }
}

TEST_F(Crpty, Base64Capacities) {
  const unsigned char three[] = {1, 2, 3};
  char out[16];
  EXPECT_EQ(crpty::Base64Encode(three, 3, out, 6), 4);
  EXPECT_EQ(std::string(out, 4).find('='), std::string::npos);
  EXPECT_EQ(crpty::Base64Encode(three, 3, out, 5), 0);  // below 4 * 3 / 3 + 2
  // In integer arithmetic 4 * 1 / 3 + 2 is 3, yet 3 is still refused: with its padding a single
  // byte takes four characters.
  EXPECT_EQ(crpty::Base64Encode(three, 1, out, 3), 0);
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(crpty::Base64Encode(three, 1, out, 4), 4);
  EXPECT_EQ(std::string(out, 5), "AQ==#");  // nothing beyond the four characters
  EXPECT_EQ(crpty::Base64Encode(three, 2, out, 4), 4);
  EXPECT_EQ(std::string(out, 5), "AQI=#");

  unsigned char bytes[16];
  // 5 is the least the rule 3 * 4 / 4 + 2 accepts for four characters; it counts the text, not the
  // 3 or 2 bytes that come out.
  EXPECT_EQ(crpty::Base64Decode("AQID", 4, bytes, 5), 3);
  EXPECT_EQ(crpty::Base64Decode("AQI=", 4, bytes, 5), 2);
  EXPECT_EQ(crpty::Base64Decode("AQID", 4, bytes, 3), 0);  // below 3 * 4 / 4 + 2
  // A character outside the alphabet fails the whole call, even a line break after a complete
  // group: the result is 0, not the 3 bytes before it.
  EXPECT_EQ(crpty::Base64Decode("AQ ID", 5, bytes, 16), 0);
  EXPECT_EQ(crpty::Base64Decode("AQID\n", 5, bytes, 16), 0);
  EXPECT_EQ(crpty::Base64Decode("AQ=garbage", 10, bytes, 16), 1);  // the first "=" ends decoding
  EXPECT_EQ(crpty::Base64Decode("", 0, bytes, 16), 0);
  EXPECT_EQ(crpty::Base64Decode("AQID", -1, bytes, 16), 0);
}

TEST_F(Crpty, Base64AgreesWithCoreutils) {
  for (size_t n : {1u, 2u, 3u, 57u, 1000u, 4099u}) {
    const auto bytes = RandomBytes(n, unsigned(n) * 7);
    const std::string path = Write("b" + std::to_string(n), bytes);
    std::vector<char> text(n * 2 + 8);
    const int len = crpty::Base64Encode(bytes.data(), int(n), text.data(), int(text.size()));
    // 57 bytes encode to 76 characters, the width at which base64 wraps by default; -w0 keeps its
    // output on one line, as the library writes it.
    EXPECT_EQ(std::string(text.data(), size_t(len)), Run("base64 -w0 '" + path + "'")) << n;
    // The text stands for at most n + 2 bytes including padding, and decoding asks for two more,
    // so n + 8 suffices. The resize below drops the spare bytes before comparing.
    std::vector<unsigned char> back(n + 8);
    EXPECT_EQ(crpty::Base64Decode(text.data(), len, back.data(), int(back.size())), int(n));
    back.resize(n);
    EXPECT_EQ(back, bytes);
  }
}

TEST_F(Crpty, AESOnlyTouchesTheWholeBlocksAtTheEnd) {
  // 20 bytes hold one whole block: 20 % 16 = 4 leading bytes stay plain, and bytes 4 to 19 are
  // enciphered.
  const auto original = RandomBytes(20, 3);
  auto data = original;
  const unsigned char vector[17] = "0123456789abcdef";
  unsigned char vector_copy[16];
  std::memcpy(vector_copy, vector, 16);
  crpty::EncrptyAES(data.data(), 20, vector);
  EXPECT_EQ(std::memcmp(vector, vector_copy, 16), 0);  // the vector is copied, not changed
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4, original.begin()));
  EXPECT_FALSE(std::equal(data.begin() + 4, data.end(), original.begin() + 4));
  crpty::DecrptyAES(data.data(), 20, vector);
  EXPECT_EQ(data, original);

  // 15 bytes hold no whole block, so the call changes nothing.
  auto short_data = RandomBytes(15, 4);
  const auto short_copy = short_data;
  crpty::EncrptyAES(short_data.data(), 15, nullptr);
  EXPECT_EQ(short_data, short_copy);

  // Equal input must give equal output on a second call. If chaining altered the built-in vector
  // itself, the second result would differ.
  auto a = RandomBytes(48, 9), b = a;
  crpty::EncrptyAES(a.data(), 48, nullptr);
  crpty::EncrptyAES(b.data(), 48, nullptr);
  EXPECT_EQ(a, b);
  auto c = RandomBytes(48, 9);
  crpty::EncrptyAES(c.data(), 48, reinterpret_cast<const unsigned char*>(qor_base::aes_key::kDefaultVector));
  EXPECT_EQ(a, c);  // null means the built-in vector
}

TEST_F(Crpty, AESAgreesWithOpensslEnc) {
  const std::string key = Hex(qor_base::aes_key::kKey, 16);
  const unsigned char vector[17] = "fedcba9876543210";
  // 16 and 64 have no head; 37 leaves 5 bytes in place and 1000 leaves 8.
  for (size_t n : {16u, 37u, 64u, 1000u}) {
    const auto plain = RandomBytes(n, unsigned(n) + 11);
    const size_t head = n % 16;
    // openssl enciphers the whole blocks; our call leaves the head in place.
    const std::string path = Write("p" + std::to_string(n),
                                   std::vector<unsigned char>(plain.begin() + long(head), plain.end()));
    const std::string out = path + ".enc";
    // Without -nopad openssl would append a padding block of 16 bytes, and its output would be
    // longer than n - head.
    Run("openssl enc -aes-128-cbc -nopad -K " + key + " -iv " + Hex(vector, 16) + " -in '" + path +
        "' -out '" + out + "'");
    const auto expected = Read(out);
    auto data = plain;
    crpty::EncrptyAES(data.data(), int(n), vector);
    // This must stop the test on failure: the comparison below runs over expected's length and
    // would read past the end of data if the file were longer.
    ASSERT_EQ(expected.size(), n - head);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.begin() + long(head))) << n;
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + long(head), data.begin())) << n;

    // And back: openssl deciphers what we enciphered with the default vector.
    auto ours = plain;
    crpty::EncrptyAES(ours.data(), int(n), nullptr);
    const std::string cipher = Write("c" + std::to_string(n),
                                     std::vector<unsigned char>(ours.begin() + long(head), ours.end()));
    Run("openssl enc -d -aes-128-cbc -nopad -K " + key + " -iv " +
        Hex(reinterpret_cast<const unsigned char*>(qor_base::aes_key::kDefaultVector), 16) + " -in '" +
        cipher + "' -out '" + cipher + ".dec'");
    const auto decoded = Read(cipher + ".dec");
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), plain.begin() + long(head))) << n;
    // Deciphering skips the same n % 16 leading bytes, so the entire buffer, head included,
    // returns to the plain bytes.
    crpty::DecrptyAES(ours.data(), int(n), nullptr);
    EXPECT_EQ(ours, plain);
  }
}

}  // namespace
