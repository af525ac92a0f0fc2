#include "base/crypto/crpty.h"

#include <openssl/evp.h>

#include <cstring>

#include "base/crypto/aes_key_internal.h"
#include "platform/file/file.h"

namespace qor_base {
namespace {

void RunAES(unsigned char* buffer, int length, const unsigned char* vector, bool encrypt) {
  unsigned char iv[16];
  std::memcpy(iv, vector ? vector : reinterpret_cast<const unsigned char*>(aes_key::kDefaultVector), 16);
  if (!buffer || length < 16) return;
  // The whole blocks at the end of the buffer; the bytes before them stay as they are.
  unsigned char* blocks = buffer + length % 16;
  const int size = length / 16 * 16;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return;
  int written = 0;
  if (EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, aes_key::kKey, iv, encrypt ? 1 : 0) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, 0) == 1)
    EVP_CipherUpdate(ctx, blocks, &written, blocks, size);
  EVP_CIPHER_CTX_free(ctx);
}

// The digest method, fetched once: given the bare EVP_md5(), OpenSSL 3 looks
// the implementation up again on every digest. Kept for the process's life.
const EVP_MD* Md5() {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
  }();
  return md;
#else
  return EVP_md5();
#endif
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable {
  signed char value[256];
  DecodeTable() {
    std::memset(value, -1, sizeof value);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  }
};

}  // namespace

void crpty::EncrptyAES(unsigned char* buffer, int length, const unsigned char* vector) {
  RunAES(buffer, length, vector, true);
}

void crpty::DecrptyAES(unsigned char* buffer, int length, const unsigned char* vector) {
  RunAES(buffer, length, vector, false);
}

void crpty::MD5Data(const unsigned char* data, int length, unsigned char* out) {
  if (!out) return;
  static const unsigned char kNothing = 0;
  EVP_Digest(data && length > 0 ? data : &kNothing, length > 0 ? size_t(length) : 0, out, nullptr, Md5(),
             nullptr);
}

void crpty::MD5String(const char* text, unsigned char* out) {
  MD5Data(reinterpret_cast<const unsigned char*>(text ? text : ""), text ? int(std::strlen(text)) : 0, out);
}

int crpty::MD5File(const char* path, unsigned char* out) {
  if (!out) return 0;
  std::memset(out, 0, 16);
  if (!path) return 0;
  win::File file;
  if (!file.Open(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                 win::OPEN_EXISTING))
    return 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, Md5(), nullptr) == 1;
  unsigned char block[1024];
  while (ok) {
    win::DWORD got = 0;
    if (!file.Read(block, sizeof block, &got)) {
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      ok = EVP_DigestUpdate(ctx, block, got) == 1;
    }
  }
  ok = ok && EVP_DigestFinal_ex(ctx, out, nullptr) == 1;
  EVP_MD_CTX_free(ctx);
  // A read that fails is no digest: it is reported like a file that did not open.
  if (!ok) std::memset(out, 0, 16);
  return ok ? 1 : 0;
}

int crpty::Base64Encode(const unsigned char* data, int length, char* out, int capacity) {
  if (length < 0) length = 0;
  const long long encoded = 4LL * ((length + 2LL) / 3);
  if (capacity < 4LL * length / 3 + 2 || capacity < encoded || !out) return 0;
  if (length == 0) return 0;
  // OpenSSL writes whole groups and a terminating zero, for which the room is
  // there only when the last group is whole; a short last group goes through a
  // scratch buffer.
  const int whole = length / 3 * 3;
  int written = whole ? EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), data, whole) : 0;
  if (whole < length) {
    unsigned char tail[5];
    EVP_EncodeBlock(tail, data + whole, length - whole);
    std::memcpy(out + written, tail, 4);
    written += 4;
  }
  return written;
}

int crpty::Base64Decode(const char* text, int length, unsigned char* out, int capacity) {
  if (length <= 0 || !text || !out || capacity < 3LL * length / 4 + 2) return 0;
  static const DecodeTable table;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  int written = 0;
  int i = 0;
  // Whole groups of four alphabet characters; anything else goes the careful way below.
  for (; i + 4 <= length; i += 4) {
    const int a = table.value[in[i]], b = table.value[in[i + 1]], c = table.value[in[i + 2]],
              d = table.value[in[i + 3]];
    if ((a | b | c | d) < 0) break;
    const unsigned group = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
    out[written] = static_cast<unsigned char>(group >> 16);
    out[written + 1] = static_cast<unsigned char>(group >> 8);
    out[written + 2] = static_cast<unsigned char>(group);
    written += 3;
  }
  unsigned group = 0;
  int in_group = 0;
  for (; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') break;
    const int v = table.value[c];
    if (v < 0) return 0;
    group = group << 6 | unsigned(v);
    if (++in_group == 4) {
      out[written++] = static_cast<unsigned char>(group >> 16);
      out[written++] = static_cast<unsigned char>(group >> 8);
      out[written++] = static_cast<unsigned char>(group);
      group = 0;
      in_group = 0;
    }
  }
  // A short last group: two characters give one byte, three give two.
  if (in_group == 2) {
    out[written++] = static_cast<unsigned char>(group >> 4);
  } else if (in_group == 3) {
    out[written++] = static_cast<unsigned char>(group >> 10);
    out[written++] = static_cast<unsigned char>(group >> 2);
  }
  return written;
}

}  // namespace qor_base
