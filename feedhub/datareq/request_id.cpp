#include <atomic>
#include <mutex>
#include <unordered_set>

#include "feedhub/datareq/data_request_internal.h"

namespace feedhub {

namespace {

constexpr uint32_t kLowMask = 0x00FFFFFF;
std::atomic<uint32_t> g_request_id_word{0};

// The ids that requests alive hold: a reset word brings the counter back
// over them, and a second request under one id would take the first one's
// entries (its callbacks, its cancel) with it.
std::mutex g_live_lock;
std::unordered_set<int32_t> g_live_ids;  // under g_live_lock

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
  for (uint32_t tried = 1; tried < kLowMask && g_live_ids.count(id) != 0; ++tried)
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
