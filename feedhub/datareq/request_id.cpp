#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "feedhub/datareq/data_request_internal.h"

namespace feedhub {

namespace {

constexpr uint32_t kLowMask = 0x00FFFFFF;
std::atomic<uint32_t> g_request_id_word{0};

// A set of ids in one open-addressed array (linear probing; 0, which no
// request id is, marks a free slot): taking and releasing an id allocates
// nothing once the array has grown to the most ids alive at once.
class IdSet {
 public:
  bool contains(int32_t id) const {
    if (slots_.empty()) return false;
    for (size_t i = Home(id);; i = Next(i)) {
      if (slots_[i] == id) return true;
      if (slots_[i] == 0) return false;
    }
  }
  void insert(int32_t id) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Home(id);
    for (; slots_[i] != 0; i = Next(i))
      if (slots_[i] == id) return;
    slots_[i] = id;
    ++size_;
  }
  void erase(int32_t id) {
    if (slots_.empty()) return;
    size_t i = Home(id);
    for (; slots_[i] != id; i = Next(i))
      if (slots_[i] == 0) return;
    // Moves back every later id of the run that may sit in the freed slot,
    // so no lookup meets a gap before its id.
    for (size_t j = Next(i); slots_[j] != 0; j = Next(j)) {
      const size_t home = Home(slots_[j]);
      if (((j - home) & Mask()) >= ((j - i) & Mask())) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = 0;
    --size_;
  }

 private:
  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(int32_t id) const {
    return static_cast<size_t>(static_cast<uint32_t>(id) * 0x9E3779B1u) & Mask();
  }
  size_t Next(size_t i) const { return (i + 1) & Mask(); }
  void Grow() {
    std::vector<int32_t> old(slots_.empty() ? 64 : slots_.size() * 2, 0);
    old.swap(slots_);
    size_ = 0;
    for (int32_t id : old)
      if (id != 0) insert(id);
  }

  std::vector<int32_t> slots_;  // a power of two long, at most half full
  size_t size_ = 0;
};

// The ids that requests alive hold: a reset word brings the counter back
// over them, and a second request under one id would take the first one's
// entries (its callbacks, its cancel) with it.
std::mutex g_live_lock;
IdSet g_live_ids;  // under g_live_lock

uint32_t Advance() {
  uint32_t word = g_request_id_word.load();
  uint32_t next;
  do {
    uint32_t low = (word & kLowMask) + 1;
    if (low > kLowMask) low = 1;
    next = (word & ~kLowMask) | low;
  } while (!g_request_id_word.compare_exchange_weak(word, next));
  return next;
}

}  // namespace

int32_t NextRequestId() {
  std::lock_guard<std::mutex> hold(g_live_lock);
  int32_t id = static_cast<int32_t>(Advance());
  // One turn of the counter at most: with every id of it alive the last
  // one is handed out again.
  for (uint32_t tried = 1; tried < kLowMask && g_live_ids.contains(id); ++tried)
    id = static_cast<int32_t>(Advance());
  g_live_ids.insert(id);
  return id;
}

void ReleaseRequestId(int32_t id) {
  std::lock_guard<std::mutex> hold(g_live_lock);
  g_live_ids.erase(id);
}

void SetRequestIdHighBits(uint32_t high) {
  uint32_t word = g_request_id_word.load();
  while (!g_request_id_word.compare_exchange_weak(word, (word & kLowMask) | (high << 24))) {
  }
}

uint32_t RequestIdWord() { return g_request_id_word.load(); }

void MergeRequestIdWord(uint32_t reply) {
  constexpr uint32_t kServerBits = 0x7F000000;
  uint32_t word = g_request_id_word.load();
  uint32_t next;
  do {
    next = (word & kServerBits) != 0 ? (word & ~kServerBits) | (reply & kServerBits) : reply;
  } while (!g_request_id_word.compare_exchange_weak(word, next));
}

void SetRequestIdCounterForTest(uint32_t low) {
  uint32_t word = g_request_id_word.load();
  while (!g_request_id_word.compare_exchange_weak(word, (word & ~kLowMask) | (low & kLowMask))) {
  }
}

}  // namespace feedhub
