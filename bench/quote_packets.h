// What the feedhub benchmarks share about the simulator's packets: the
// packets it received (its "received" control command, in Base64), words
// of a packet, a whole packet read from a blocking socket, and the CPU time
// of the process per item.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/round_trip.h"
#include "feedhub/net/tests/quote_server.h"

namespace qor_bench {

constexpr uint32_t kPacketHead = 13;

inline std::string FromBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t at = kAlphabet.find(c);
    if (at == std::string::npos) break;
    bits = (bits << 6) | static_cast<uint32_t>(at);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

inline uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Every packet the simulator received since the last call.
inline std::vector<std::string> Received(quote_sim::QuoteServer& server) {
  const std::string answer = server.Control("{\"cmd\":\"received\",\"clear\":true}");
  std::vector<std::string> packets;
  for (size_t at = answer.find("\"bytes\":\""); at != std::string::npos;
       at = answer.find("\"bytes\":\"", at + 1)) {
    const size_t end = answer.find('"', at + 9);
    packets.push_back(FromBase64(answer.substr(at + 9, end - at - 9)));
  }
  return packets;
}

// One whole packet, head included; empty when the link ends or the head is bad.
inline std::string ReadPacket(int fd) {
  std::string packet(kPacketHead, '\0');
  if (!ReadAll(fd, &packet[0], kPacketHead)) return std::string();
  const uint32_t length = Le32(packet, 1);
  if (length < kPacketHead || length > (64u << 20)) return std::string();
  packet.resize(length);
  if (length > kPacketHead && !ReadAll(fd, &packet[kPacketHead], length - kPacketHead))
    return std::string();
  return packet;
}

// CPU time of the whole process (every thread of feedhub or of the
// baseline; the simulator is another process), in microseconds.
inline double ProcessCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Sets the counter cpu_us: process CPU time per item since `since`.
inline void CpuPerItem(benchmark::State& state, double since, int64_t items) {
  if (items > 0) state.counters["cpu_us"] = (ProcessCpuMicros() - since) / static_cast<double>(items);
}

}  // namespace qor_bench
