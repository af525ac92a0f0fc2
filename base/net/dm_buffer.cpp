/*
 * Offers libevent's evbuffer behind an opaque pointer, with lengths narrowed to 32 bits. Apart
 * from dmbuffer_free, which accepts null, the functions need a buffer from dmbuffer_new. Writing
 * in place takes two calls: dmbuffer_reserve_space, then dmbuffer_commit_space with the same
 * pointer.
 */
#include "base/net/dm_buffer.h"

#include <event2/buffer.h>

#include "base/net/event_thread_internal.h"

namespace qor_base {

namespace {
evbuffer* B(void* buffer) { return static_cast<evbuffer*>(buffer); }
const evbuffer* B(const void* buffer) { return static_cast<const evbuffer*>(buffer); }
}  // namespace

void* dmbuffer_new() {
  // Libevent's threading must be set up first, because enabling a buffer's lock fails without it.
  if (!UseLibeventThreads()) return nullptr;
  evbuffer* buffer = evbuffer_new();
  if (buffer && evbuffer_enable_locking(buffer, nullptr) != 0) {
    evbuffer_free(buffer);
    return nullptr;
  }
  return buffer;
}

void dmbuffer_free(void* buffer) {
  if (buffer) evbuffer_free(B(buffer));
}

unsigned int dmbuffer_get_length(const void* buffer) {
  return static_cast<unsigned int>(evbuffer_get_length(B(buffer)));
}

unsigned int dmbuffer_get_contiguous_space(const void* buffer) {
  return static_cast<unsigned int>(evbuffer_get_contiguous_space(B(buffer)));
}

int dmbuffer_expand(void* buffer, unsigned int n) { return evbuffer_expand(B(buffer), n); }

int dmbuffer_add(void* buffer, const void* data, unsigned int n) {
  return evbuffer_add(B(buffer), data, n);
}

// The source is left empty but still has to be freed by its owner.
int dmbuffer_add_buffer(void* destination, void* source) {
  return evbuffer_add_buffer(B(destination), B(source));
}

int dmbuffer_add_vprintf(void* buffer, const char* format, va_list args) {
  return evbuffer_add_vprintf(B(buffer), format, args);
}

// Asking for more than is stored is no error: 10 requested with 4 stored gives 4.
int dmbuffer_remove(void* buffer, void* destination, unsigned int n) {
  return evbuffer_remove(B(buffer), destination, n);
}

int dmbuffer_copyout(void* buffer, void* destination, unsigned int n) {
  return static_cast<int>(evbuffer_copyout(B(buffer), destination, n));
}

int dmbuffer_drain(void* buffer, unsigned int n) { return evbuffer_drain(B(buffer), n); }

unsigned char* dmbuffer_pullup(void* buffer, unsigned int n) {
  // Widened as it is, 0xFFFFFFFF would ask for 4294967295 bytes; libevent's value for "everything"
  // is -1.
  return evbuffer_pullup(B(buffer), n == 0xFFFFFFFFu ? -1 : static_cast<ev_ssize_t>(n));
}

int dmbuffer_reserve_space(void* buffer, void** pointer, unsigned int* size) {
  if (!pointer || !size) return -1;
  evbuffer_iovec extent;
  // The extent may be larger than requested, so *size is both input and output; on failure neither
  // output is written.
  if (evbuffer_reserve_space(B(buffer), *size, &extent, 1) != 1) return -1;
  *pointer = extent.iov_base;
  *size = static_cast<unsigned int>(extent.iov_len > 0xFFFFFFFFu ? 0xFFFFFFFFu : extent.iov_len);
  return 0;
}

// Nothing may be added to the buffer since the reservation, and n must not exceed the reserved
// size, or libevent refuses the commit.
int dmbuffer_commit_space(void* buffer, void* pointer, unsigned int n) {
  evbuffer_iovec extent;
  extent.iov_base = pointer;
  extent.iov_len = n;
  return evbuffer_commit_space(B(buffer), &extent, 1);
}

}  // namespace qor_base
