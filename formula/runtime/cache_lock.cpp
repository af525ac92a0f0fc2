/*
 * Readers hold the writer section only long enough to be counted, while a writer keeps it from
 * LockWrite to UnlockWrite and sleeps on the event until the readers counted before it have left.
 */
#include "formula/runtime/cache_lock_internal.h"

namespace qor_formula {

void CacheLock::LockRead() {
  writer_.Enter();
  counter_.Enter();
  ++readers_;
  counter_.Leave();
  writer_.Leave();
}

void CacheLock::UnlockRead() {
  counter_.Enter();
  const bool wake = --readers_ == 0 && waiting_writers_ >= 1;
  counter_.Leave();
  if (wake) drained_.Set();
}

void CacheLock::LockWrite() {
  writer_.Enter();
  counter_.Enter();
  ++waiting_writers_;
  const bool wait = readers_ > 0;
  counter_.Leave();
  if (wait) drained_.Wait(win::INFINITE);
}

void CacheLock::UnlockWrite() {
  counter_.Enter();
  --waiting_writers_;
  counter_.Leave();
  writer_.Leave();
}

}  // namespace qor_formula
