// Percent-encoding and decoding against libcurl's curl_easy_escape and
// curl_easy_unescape.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <random>
#include <string>

#include "base/text/url_parameter.h"

namespace {

// Query text: ASCII words, blanks, punctuation and GBK bytes.
std::string Text(size_t n) {
  static const char* const kPieces[] = {"code", "=", "600036", "&", "name", "招商银行", " ", "a+b", "%"};
  std::mt19937 rng(5);
  // The seed is fixed, so equal n gives equal bytes on every run, and the curl cases work on the
  // same text as ours.
  std::string s;
  while (s.size() < n) s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  // The loop can run past n by part of a piece; the cut leaves exactly n bytes and may split a
  // multi-byte character.
  s.resize(n);
  return s;
}

// Counts the length before encoding, for the decoders too: they read a longer text, as an escaped
// byte takes three characters.
void SetBytes(benchmark::State& state) { state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0)); }

// The flags of curl's own rule: letters, digits and "-._~" kept.
constexpr unsigned kUnreserved = qor_base::URL_DIGIT | qor_base::URL_LOWER | qor_base::URL_UPPER |
                                 qor_base::URL_UNRESERVED;

void EncodeQor(benchmark::State& state) {
  const std::string text = Text(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qor_base::CUrlUtil::Encode(text, kUnreserved));
  SetBytes(state);
}

void EncodeCurl(benchmark::State& state) {
  const std::string text = Text(size_t(state.range(0)));
  // One handle serves the whole run, so its set-up stays out of the timing.
  CURL* curl = curl_easy_init();
  for (auto _ : state) {
    char* out = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(out);
    // curl allocates each result and the caller must release it, so the timed work includes the
    // free.
    curl_free(out);
  }
  curl_easy_cleanup(curl);
  SetBytes(state);
  state.SetLabel("peer");
}

void DecodeQor(benchmark::State& state) {
  // Encoded before the loop with the same flags as in DecodeCurl, so both decoders read identical
  // input.
  const std::string text = qor_base::CUrlUtil::Encode(Text(size_t(state.range(0))), kUnreserved);
  for (auto _ : state) benchmark::DoNotOptimize(qor_base::CUrlUtil::DecodeForHttpUtility(text));
  SetBytes(state);
}

void DecodeCurl(benchmark::State& state) {
  const std::string text = qor_base::CUrlUtil::Encode(Text(size_t(state.range(0))), kUnreserved);
  CURL* curl = curl_easy_init();
  for (auto _ : state) {
    // Receives the decoded length, which curl reports separately because decoded data may hold
    // zero bytes.
    int n = 0;
    char* out = curl_easy_unescape(curl, text.data(), static_cast<int>(text.size()), &n);
    benchmark::DoNotOptimize(out);
    curl_free(out);
  }
  curl_easy_cleanup(curl);
  SetBytes(state);
  state.SetLabel("peer");
}

}  // namespace

BENCHMARK(EncodeQor)->Name("url_encode/qor")->Arg(64)->Arg(4096);
BENCHMARK(EncodeCurl)->Name("url_encode/curl")->Arg(64)->Arg(4096);
BENCHMARK(DecodeQor)->Name("url_decode/qor")->Arg(64)->Arg(4096);
BENCHMARK(DecodeCurl)->Name("url_decode/curl")->Arg(64)->Arg(4096);
