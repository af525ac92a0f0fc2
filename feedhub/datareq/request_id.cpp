#include <atomic>

#include "feedhub/datareq/data_request_internal.h"

namespace feedhub {

namespace {

constexpr uint32_t kLowMask = 0x00FFFFFF;
std::atomic<uint32_t> g_request_id_word{0};

}  // namespace

int32_t NextRequestId() {
  uint32_t word = g_request_id_word.load();
  uint32_t next;
  do {
    uint32_t low = (word & kLowMask) + 1;
    if (low > kLowMask) low = 1;
    next = (word & ~kLowMask) | low;
  } while (!g_request_id_word.compare_exchange_weak(word, next));
  return static_cast<int32_t>(next);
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
