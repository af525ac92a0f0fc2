// What the feedhub benchmarks against a peer share about the answers they
// wait for: a counter that feedhub's callbacks (or the kernel's reader) bump
// and that wakes the waiter at its target, the kernel-framing reader of the
// baselines with its packets sent as feedhub sent them, and the empty module
// folder that keeps feedhub from logging.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "bench/quote_packets.h"
#include "bench/round_trip.h"
#include "feedhub/response/ds_response.h"

namespace qor_bench {

// Counts answers; wakes the waiter when the count reaches the target.
struct AnswerCounter {
  static void Take(DSResponse*, void* self) {
    auto* counter = static_cast<AnswerCounter*>(self);
    if (++counter->count == counter->target.load()) counter->arrival.Signal();
  }
  void Expect(long long more) {
    arrival.Expect();
    target = count.load() + more;
  }
  std::atomic<long long> count{0};
  std::atomic<long long> target{-1};
  Arrival arrival;
};

// A kernel instance's TCP framing as a baseline's client: notes the link and
// the login reply (type 3) and counts the answers (type 4).
struct KernelReader {
  static void Data(unsigned int, int type, const char*, unsigned int, void* self) {
    auto* reader = static_cast<KernelReader*>(self);
    if (type == 3) reader->logged_in = true;
    if (type == 4) AnswerCounter::Take(nullptr, &reader->counter);
  }
  static void Status(unsigned int, SOCKET_STATUS status, void* self) {
    if (status == SOCKET_CONNECTED) static_cast<KernelReader*>(self)->connected = true;
  }
  AnswerCounter counter;
  std::atomic<bool> connected{false}, logged_in{false};
};

// Sends a packet taken from the simulator's log (head included) through the
// kernel's framing, which writes the head again.
inline void SendPacket(void* kernel, unsigned int sock, const std::string& packet) {
  qor_base::DMSend(kernel, sock, static_cast<int>(Le32(packet, 5)), packet.data() + kPacketHead,
                   static_cast<unsigned int>(packet.size() - kPacketHead));
}

// An empty module folder under TMPDIR for the process's life, named by
// QOR_MODULE_DIR: no log configuration, so feedhub logs nothing.
class ModuleFolder {
 public:
  explicit ModuleFolder(const char* prefix) {
    const char* tmp = getenv("TMPDIR");
    const std::string pattern = std::string(tmp ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
    folder_.assign(pattern.begin(), pattern.end());
    folder_.push_back('\0');
    if (mkdtemp(folder_.data())) setenv("QOR_MODULE_DIR", folder_.data(), 1);
  }
  ~ModuleFolder() { rmdir(folder_.data()); }
  ModuleFolder(const ModuleFolder&) = delete;
  ModuleFolder& operator=(const ModuleFolder&) = delete;

 private:
  std::vector<char> folder_;
};

}  // namespace qor_bench
