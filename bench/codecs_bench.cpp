// CRC-32 against zlib's crc32 and MD5 against OpenSSL's digest: ours call
// those, so these are checks of what the wrappers cost, not competitors.
// Base64 (ours) against OpenSSL's EVP block calls.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "base/crypto/crc32.h"
#include "base/crypto/crpty.h"

namespace {

// The fixed seed gives each benchmark of a pair the same bytes on every run.
std::vector<unsigned char> Bytes(size_t n) {
  std::mt19937 rng(3);
  std::vector<unsigned char> out(n);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

// Counts the unencoded size given as the argument. The Base64 decoders are thus rated by the bytes
// they yield, not by the longer text they read.
void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Crc32Qor(benchmark::State& state) {
  const auto data = Bytes(size_t(state.range(0)));
  const qor_base::CRC32* crc = qor_base::CRC32::GetInstance();
  for (auto _ : state) benchmark::DoNotOptimize(crc->GetCRC(data.data(), uint32_t(data.size())));
  SetBytes(state);
}

void Crc32Zlib(benchmark::State& state) {
  const auto data = Bytes(size_t(state.range(0)));
  // The `_z` form takes a size_t length, so no narrowing is needed here.
  for (auto _ : state) benchmark::DoNotOptimize(crc32_z(0, data.data(), data.size()));
  SetBytes(state);
  state.SetLabel("wrapper overhead check");
}

void Base64EncodeQor(benchmark::State& state) {
  const auto data = Bytes(size_t(state.range(0)));
  // Base64 makes 4 characters of every 3 bytes begun, so twice the size plus 8 leaves room: 64
  // bytes need 88 characters, and 136 are there.
  std::vector<char> out(data.size() * 2 + 8);
  for (auto _ : state)
    benchmark::DoNotOptimize(qor_base::crpty::Base64Encode(data.data(), int(data.size()), out.data(), int(out.size())));
  SetBytes(state);
}

void Base64EncodeEvp(benchmark::State& state) {
  const auto data = Bytes(size_t(state.range(0)));
  // EVP_EncodeBlock also writes a terminating zero after the text, which the spare room covers.
  std::vector<unsigned char> out(data.size() * 2 + 8);
  for (auto _ : state) benchmark::DoNotOptimize(EVP_EncodeBlock(out.data(), data.data(), int(data.size())));
  SetBytes(state);
  state.SetLabel("peer");
}

// Both decoders get text made by our encoder, so they work on identical input.
std::vector<char> Encoded(size_t n) {
  const auto data = Bytes(n);
  std::vector<char> text(n * 2 + 8);
  // Cut to the length the encoder returns, so that the unused tail of the buffer is not decoded as
  // text.
  text.resize(size_t(qor_base::crpty::Base64Encode(data.data(), int(n), text.data(), int(text.size()))));
  return text;
}

void Base64DecodeQor(benchmark::State& state) {
  const auto text = Encoded(size_t(state.range(0)));
  std::vector<unsigned char> out(text.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(qor_base::crpty::Base64Decode(text.data(), int(text.size()), out.data(), int(out.size())));
  SetBytes(state);
}

void Base64DecodeEvp(benchmark::State& state) {
  const auto text = Encoded(size_t(state.range(0)));
  // Decoding shrinks the text, so its own length is room enough. EVP_DecodeBlock counts padding as
  // zero bytes: 88 characters give 66 bytes, not 64.
  std::vector<unsigned char> out(text.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size())));
  SetBytes(state);
  state.SetLabel("peer");
}

void Md5Qor(benchmark::State& state) {
  const auto data = Bytes(size_t(state.range(0)));
  unsigned char digest[16];
  for (auto _ : state) {
    qor_base::crpty::MD5Data(data.data(), int(data.size()), digest);
    // The digest lands in a buffer, so the buffer is what must be marked as used to keep the work
    // from being dropped.
    benchmark::DoNotOptimize(digest);
  }
  SetBytes(state);
}

// The digest method fetched once, as a caller that knows OpenSSL 3 would.
void Md5Evp(benchmark::State& state) {
  const auto data = Bytes(size_t(state.range(0)));
  unsigned char digest[16];
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  for (auto _ : state) {
    // The length pointer may be null because an MD5 digest is 16 bytes, the size of the buffer.
    EVP_Digest(data.data(), data.size(), digest, nullptr, md5, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  // A fetched method is owned by the caller, so it is released once the loop has finished with it.
  EVP_MD_free(md5);
  SetBytes(state);
  state.SetLabel("wrapper overhead check");
}

// The small size brings out the fixed cost of a call, the large one the cost per byte.
BENCHMARK(Crc32Qor)->Name("crc32/qor")->Arg(64)->Arg(65536);
BENCHMARK(Crc32Zlib)->Name("crc32/zlib")->Arg(64)->Arg(65536);
BENCHMARK(Base64EncodeQor)->Name("base64_encode/qor")->Arg(64)->Arg(65536);
BENCHMARK(Base64EncodeEvp)->Name("base64_encode/evp")->Arg(64)->Arg(65536);
BENCHMARK(Base64DecodeQor)->Name("base64_decode/qor")->Arg(64)->Arg(65536);
BENCHMARK(Base64DecodeEvp)->Name("base64_decode/evp")->Arg(64)->Arg(65536);
BENCHMARK(Md5Qor)->Name("md5/qor")->Arg(64)->Arg(65536);
BENCHMARK(Md5Evp)->Name("md5/evp")->Arg(64)->Arg(65536);

}  // namespace
