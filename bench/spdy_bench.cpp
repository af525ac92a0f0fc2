// Name/value blocks per header set: our encoder (pack, then deflate over the
// version's dictionary) and decoder (inflate, then read the pairs) against
// zlib's deflate and inflate of the same packed block, on one stream per
// run as a session keeps it, with the same settings and reused buffers. The
// copy of the packed block is the floor. What ours costs beyond zlib is the
// packing and reading of the pairs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/spdy/dictionary_internal.h"
#include "platform/spdy/name_value_internal.h"

namespace {

// 0: the request headers the quote-server client sends with every packet;
// 1: a larger reply with cookies and caching headers.
spdy::Headers HeaderSet(int64_t which) {
  if (which == 0) {
    return {{":host", "127.0.0.1"},
            {":method", "POST"},
            {":path", "/sock"},
            {":scheme", "https"},
            {":version", "HTTP/1.1"},
            {"accept", "*/*"},
            {"accept-encoding", "gzip, deflate"},
            {"user-agent", "spdylay/1.1.0"},
            {"content-length", "121"}};
  }
  spdy::Headers h = {{":status", "200 OK"},
                     {":version", "HTTP/1.1"},
                     {"content-type", "application/octet-stream"},
                     {"cache-control", "private, max-age=0, no-cache"},
                     {"date", "Sat, 26 Dec 2026 15:55:16 GMT"},
                     {"server", "quote-server/2.4"},
                     {"x-request-id", "7f3a9c1e-55b2-4d7e-9a61-0c2f6e8b1d44"}};
  for (int i = 0; i < 8; ++i)
    h.push_back({"set-cookie", "session" + std::to_string(i) + "=" + std::string(40, 'a' + i)});
  return h;
}

constexpr uint16_t kVersion = 3;

struct Deflater {
  z_stream z{};
  Deflater() {
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    const std::string_view d = spdy::Dictionary(kVersion);
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size()));
  }
  ~Deflater() { deflateEnd(&z); }
  // Appends the sync-flushed block to *out.
  void Compress(const std::string& block, std::string* out) {
    const size_t at = out->size();
    out->resize(at + deflateBound(&z, static_cast<uLong>(block.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    z.avail_in = static_cast<uInt>(block.size());
    z.next_out = reinterpret_cast<Bytef*>(&(*out)[at]);
    z.avail_out = static_cast<uInt>(out->size() - at);
    deflate(&z, Z_SYNC_FLUSH);
    out->resize(out->size() - z.avail_out);
  }
};

std::string Packed(const spdy::Headers& h) {
  std::string block;
  spdy::PackNameValues(kVersion, h, &block);
  return block;
}

void SetItems(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations())); }

void EncodeQor(benchmark::State& state) {
  const spdy::Headers h = HeaderSet(state.range(0));
  spdy::NameValueEncoder enc;
  enc.Init(kVersion);
  std::string out;
  for (auto _ : state) {
    out.clear();
    enc.Encode(h, &out);
    benchmark::DoNotOptimize(out.data());
  }
  SetItems(state);
}

void EncodeZlib(benchmark::State& state) {
  const std::string block = Packed(HeaderSet(state.range(0)));
  Deflater d;
  std::string out;
  for (auto _ : state) {
    out.clear();
    d.Compress(block, &out);
    benchmark::DoNotOptimize(out.data());
  }
  SetItems(state);
  state.SetLabel("wrapper overhead check");
}

void EncodeCopy(benchmark::State& state) {
  const std::string block = Packed(HeaderSet(state.range(0)));
  std::string out;
  for (auto _ : state) {
    out.assign(block);
    benchmark::DoNotOptimize(out.data());
  }
  SetItems(state);
  state.SetLabel("floor");
}

// A run of blocks from one stream; decoders start again at its beginning.
constexpr int kBlocks = 1024;

std::vector<std::string> Stream(int64_t which) {
  const std::string block = Packed(HeaderSet(which));
  Deflater d;
  std::vector<std::string> out(kBlocks);
  for (std::string& c : out) d.Compress(block, &c);
  return out;
}

void DecodeQor(benchmark::State& state) {
  const std::vector<std::string> blocks = Stream(state.range(0));
  auto dec = std::make_unique<spdy::NameValueDecoder>();
  dec->Init(kVersion);
  spdy::Headers out;
  int at = 0;
  for (auto _ : state) {
    if (at == kBlocks) {
      dec = std::make_unique<spdy::NameValueDecoder>();
      dec->Init(kVersion);
      at = 0;
    }
    const std::string& c = blocks[at++];
    dec->Decode(reinterpret_cast<const uint8_t*>(c.data()), c.size(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  SetItems(state);
}

void DecodeZlib(benchmark::State& state) {
  const std::vector<std::string> blocks = Stream(state.range(0));
  const std::string_view dict = spdy::Dictionary(kVersion);
  z_stream z{};
  inflateInit(&z);
  std::string out(64 * 1024, '\0');
  int at = 0;
  for (auto _ : state) {
    if (at == kBlocks) {
      inflateEnd(&z);
      z = z_stream{};
      inflateInit(&z);
      at = 0;
    }
    const std::string& c = blocks[at++];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(c.data()));
    z.avail_in = static_cast<uInt>(c.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_SYNC_FLUSH) == Z_NEED_DICT) {
      inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dict.data()),
                           static_cast<uInt>(dict.size()));
      inflate(&z, Z_SYNC_FLUSH);
    }
    benchmark::DoNotOptimize(out.data());
  }
  inflateEnd(&z);
  SetItems(state);
  state.SetLabel("wrapper overhead check");
}

BENCHMARK(EncodeQor)->Name("spdy_nv_encode/qor")->Arg(0)->Arg(1);
BENCHMARK(EncodeZlib)->Name("spdy_nv_encode/zlib")->Arg(0)->Arg(1);
BENCHMARK(EncodeCopy)->Name("spdy_nv_encode/copy")->Arg(0)->Arg(1);
BENCHMARK(DecodeQor)->Name("spdy_nv_decode/qor")->Arg(0)->Arg(1);
BENCHMARK(DecodeZlib)->Name("spdy_nv_decode/zlib")->Arg(0)->Arg(1);

}  // namespace
