// A 1 MB answer that arrives over websocket compressed about 100:1: the
// websocket client's decoding of the message (the length checks, one
// inflate within the size cap, the answer record read and handed to its
// owner) against the floor of one zlib inflate into a buffer of the size
// known beforehand. The counter "ratio" is the compression ratio reached.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "feedhub/net/proxy_client_internal.h"
#include "platform/bytes/little_endian.h"

namespace {

constexpr uint32_t kAnswerSize = 1u << 20;

// The payload of a response: the 20-byte record, then table bytes in which
// `per_million` bytes of each million are drawn at random, the rest fixed.
std::string Answer(uint32_t per_million) {
  const uint32_t table = kAnswerSize - feedhub::kAnswerRecordSize;
  std::string payload(kAnswerSize, 'a');
  qor_platform::StoreLE32(&payload[0], 7);
  qor_platform::StoreLE32(&payload[4], 1);
  qor_platform::StoreLE32(&payload[8], 0);
  qor_platform::StoreLE32(&payload[12], 2);
  qor_platform::StoreLE32(&payload[16], table);
  std::mt19937 draw(42);
  for (uint32_t i = feedhub::kAnswerRecordSize; i < kAnswerSize; ++i)
    if (draw() % 1000000 < per_million) payload[i] = static_cast<char>(draw());
  return payload;
}

std::string Compress(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// The answer, its compressed form and the websocket message carrying it,
// made once: the share of random bytes is raised until the ratio falls to
// about 100:1.
struct Sample {
  Sample() {
    for (uint32_t per_million = 100; per_million < 1000000; per_million += per_million / 10) {
      plain = Answer(per_million);
      compressed = Compress(plain);
      if (plain.size() / compressed.size() <= 100) break;
    }
    message.assign(feedhub::kPacketHeadSize, '\0');
    feedhub::WritePacketHead(&message[0], 1, static_cast<uint32_t>(compressed.size()),
                             feedhub::kPacketResponse, 1);
    message += compressed;
  }
  double ratio() const {
    return static_cast<double>(plain.size()) / static_cast<double>(compressed.size());
  }

  std::string plain, compressed, message;
};

const Sample& TheSample() {
  static const Sample sample;
  return sample;
}

// Takes the answer as the root proxy would be handed it.
class Owner : public feedhub::ProxyClientOwner {
 public:
  void OnConnectStatus(int) override {}
  bool OnLoginReply(const int32_t*) override { return true; }
  void OnResponsePacket(const feedhub::AnswerPacket& packet) override {
    table_bytes += static_cast<uint64_t>(packet.table_length);
    benchmark::DoNotOptimize(packet.table);
  }
  void OnExceptionPacket(const feedhub::AnswerPacket&) override {}
  uint64_t table_bytes = 0;
};

void WsInflateQor(benchmark::State& state) {
  const Sample& sample = TheSample();
  Owner owner;
  feedhub::CWSProxyClient client(nullptr, &owner);
  for (auto _ : state)
    client.OnMessage(sample.message.data(), static_cast<uint32_t>(sample.message.size()));
  if (owner.table_bytes != static_cast<uint64_t>(state.iterations()) * (kAnswerSize - 20))
    state.SkipWithError("an answer did not arrive whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnswerSize);
  state.counters["ratio"] = sample.ratio();
}

void WsInflateFloor(benchmark::State& state) {
  const Sample& sample = TheSample();
  std::vector<char> out(sample.plain.size());
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(sample.compressed.data()),
                                  static_cast<uLong>(sample.compressed.size()));
    if (status != Z_OK || size != out.size()) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnswerSize);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(WsInflateQor)->Name("feedhub_ws_inflate/qor");
BENCHMARK(WsInflateFloor)->Name("feedhub_ws_inflate/zlib");
