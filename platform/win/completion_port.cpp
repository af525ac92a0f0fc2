#include "platform/win/completion_port.h"

#include <chrono>

#include "platform/win/last_error.h"

namespace win {

CompletionPort::CompletionPort() = default;

CompletionPort::~CompletionPort() { Close(); }

bool CompletionPort::Post(DWORD bytes, uintptr_t key, void* overlapped) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    packets_.push_back(CompletionPacket{bytes, key, overlapped});
  }
  cv_.notify_one();
  return true;
}

bool CompletionPort::Get(CompletionPacket* packet, DWORD ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return closed_ || !packets_.empty(); };
  if (ms == INFINITE) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    SetLastError(WAIT_TIMEOUT);
    return false;
  }
  if (closed_) {
    SetLastError(ERROR_ABANDONED_WAIT_0);
    return false;
  }
  *packet = packets_.front();
  packets_.pop_front();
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

size_t CompletionPort::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return packets_.size();
}

}  // namespace win
