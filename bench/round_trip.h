// What the round-trip benchmarks share: the sender's wait for its echo, the
// latency quantiles they report as counters, and whole reads and writes on
// a blocking socket for the bare floors.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sys/socket.h>

namespace qor_bench {

// Where the echo's arrival wakes the sender.
class Arrival {
 public:
  void Expect() {
    std::lock_guard<std::mutex> lock(mutex_);
    arrived_ = false;
  }
  void Signal() {
    std::lock_guard<std::mutex> lock(mutex_);
    arrived_ = true;
    cv_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return arrived_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool arrived_ = false;
};

inline double Micros(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Sorts the latencies (µs) and sets the counters p50_us and p99_us.
inline void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// Reads exactly n bytes; false when the link ends or fails first.
inline bool ReadAll(int fd, char* out, size_t n) {
  while (n > 0) {
    ssize_t got = recv(fd, out, n, 0);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Writes all n bytes; false when the link ends or fails first.
inline bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t put = send(fd, data, n, MSG_NOSIGNAL);
    if (put <= 0) return false;
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace qor_bench
