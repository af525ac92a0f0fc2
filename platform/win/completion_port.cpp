#include "platform/win/completion_port.h"

#include <algorithm>
#include <chrono>

#include "platform/win/last_error.h"

namespace win {

CompletionPort::CompletionPort() = default;

CompletionPort::~CompletionPort() { Close(); }

bool CompletionPort::Post(DWORD bytes, uintptr_t key, void* overlapped) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || shut_down_) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    packets_.push_back(CompletionPacket{bytes, key, overlapped});
  }
  cv_.notify_one();
  return true;
}

bool CompletionPort::Get(CompletionPacket* packet, DWORD ms) {
  size_t taken = 0;
  return GetMany(packet, 1, &taken, ms);
}

bool CompletionPort::GetMany(CompletionPacket* packets, size_t capacity, size_t* taken, DWORD ms) {
  *taken = 0;
  if (capacity == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return closed_ || shut_down_ || !packets_.empty(); };
  if (ms == INFINITE) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    SetLastError(WAIT_TIMEOUT);
    return false;
  }
  if (closed_ || packets_.empty()) {
    SetLastError(ERROR_ABANDONED_WAIT_0);
    return false;
  }
  size_t n = std::min(capacity, packets_.size());
  std::copy_n(packets_.begin(), n, packets);
  packets_.erase(packets_.begin(), packets_.begin() + static_cast<std::ptrdiff_t>(n));
  *taken = n;
  return true;
}

void CompletionPort::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    packets_.clear();
  }
  cv_.notify_all();
}

void CompletionPort::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shut_down_ = true;
  }
  cv_.notify_all();
}

size_t CompletionPort::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return packets_.size();
}

}  // namespace win
