// Interlocked operations on plain 32- and 64-bit integers and pointers, each a
// full barrier as on Windows. The Increment/Decrement/Add forms return the new
// value; Exchange and CompareExchange return the previous one.
#pragma once

#include <cstdint>

namespace win {

template <typename T>
inline T InterlockedIncrement(T* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
template <typename T>
inline T InterlockedDecrement(T* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition, as InterlockedExchangeAdd does.
template <typename T>
inline T InterlockedExchangeAdd(T* target, T value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
template <typename T>
inline T InterlockedExchange(T* target, T value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *target equals comparand; returns the previous value.
template <typename T>
inline T InterlockedCompareExchange(T* target, T exchange, T comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
template <typename T>
inline T InterlockedOr(T* target, T value) {
  return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST);
}
template <typename T>
inline T InterlockedAnd(T* target, T value) {
  return __atomic_fetch_and(target, value, __ATOMIC_SEQ_CST);
}
// A read with the same barrier, for flags that other threads change interlocked.
template <typename T>
inline T InterlockedRead(const T* target) {
  return __atomic_load_n(target, __ATOMIC_SEQ_CST);
}

}  // namespace win
