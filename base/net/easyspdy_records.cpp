// The header lists and stream records of the SPDY C interface.
#include <cstring>
#include <new>
#include <utility>

#include "base/net/spdy_engine_internal.h"

extern "C" {

// The nothrow form turns a failed allocation of the record into a null return, so callers test the
// pointer.
easyspdy_headers* easyspdy_headers_new(void) { return new (std::nothrow) easyspdy_headers; }

void easyspdy_headers_del(easyspdy_headers* headers) { delete headers; }

int easyspdy_headers_add_header(easyspdy_headers* headers, const char* name, const char* value) {
  if (!headers || !name || !value) return -1;
  headers->pairs.emplace_back(name, value);
  return 0;
}

// A null list counts as empty, so a loop bounded by this size runs zero times.
int easyspdy_headers_get_size(const easyspdy_headers* headers) {
  return headers ? static_cast<int>(headers->pairs.size()) : 0;
}

int easyspdy_headers_get_header(const easyspdy_headers* headers, int index, const char** name,
                                const char** value) {
  // With two pairs, indexes 0 and 1 pass while 2 and -1 are refused before either out pointer is
  // written.
  if (!headers || index < 0 || static_cast<size_t>(index) >= headers->pairs.size()) return -1;
  const auto& pair = headers->pairs[static_cast<size_t>(index)];
  // Either out pointer may be null when only one half is wanted; the results point into the list's
  // own strings.
  if (name) *name = pair.first.c_str();
  if (value) *value = pair.second.c_str();
  return 0;
}

int easyspdy_headers_find_header(const easyspdy_headers* headers, const char* name, const char** value) {
  if (!headers || !name) return -1;
  // Walking from the back makes the latest duplicate win: after a=1, b=2, a=3, looking up a gives
  // 3 on the first step. The comparison is case-sensitive.
  for (auto it = headers->pairs.rbegin(); it != headers->pairs.rend(); ++it) {
    if (it->first == name) {
      if (value) *value = it->second.c_str();
      return 0;
    }
  }
  return -1;
}

easyspdy_stream* easyspdy_stream_new(void) { return new (std::nothrow) easyspdy_stream; }

// Null comes back both for a null stream and for a failed allocation; otherwise the caller owns
// the copy and frees it with easyspdy_stream_del.
easyspdy_stream* easyspdy_stream_clone(const easyspdy_stream* stream) {
  return stream ? new (std::nothrow) easyspdy_stream(*stream) : nullptr;
}

void easyspdy_stream_del(easyspdy_stream* stream) { delete stream; }

// Contents change places, not addresses: a list pointer taken from a with
// easyspdy_stream_get_headers then shows what b held.
void easyspdy_stream_swap(easyspdy_stream* a, easyspdy_stream* b) {
  if (a && b) std::swap(*a, *b);
}

// These plain accessors require a non-null stream. The setters return the value stored, not a
// status: setting id 5 returns 5.
int easyspdy_stream_get_id(const easyspdy_stream* stream) { return stream->id; }
int easyspdy_stream_set_id(easyspdy_stream* stream, int id) { return stream->id = id; }
int easyspdy_stream_get_assoc_id(const easyspdy_stream* stream) { return stream->assoc_id; }
int easyspdy_stream_set_assoc_id(easyspdy_stream* stream, int id) { return stream->assoc_id = id; }
uint8_t easyspdy_stream_get_flags(const easyspdy_stream* stream) { return stream->flags; }
uint8_t easyspdy_stream_set_flags(easyspdy_stream* stream, uint8_t flags) {
  return stream->flags = flags;
}
uint8_t easyspdy_stream_get_pri(const easyspdy_stream* stream) { return stream->pri; }
uint8_t easyspdy_stream_set_pri(easyspdy_stream* stream, uint8_t pri) { return stream->pri = pri; }
// Take the pointer again after easyspdy_stream_add_data, since appending may move the bytes.
const char* easyspdy_stream_get_data(const easyspdy_stream* stream) { return stream->data.data(); }
int easyspdy_stream_get_data_size(const easyspdy_stream* stream) { return stream->data_size; }

int easyspdy_stream_add_data(easyspdy_stream* stream, const void* bytes, int n) {
  // Null bytes with n of 0 pass and leave the body as it was.
  if (!stream || n < 0 || (n > 0 && !bytes)) return -1;
  stream->data.append(static_cast<const char*>(bytes), static_cast<size_t>(n));
  // easyspdy_stream_get_data_size reads this counter, not the buffer's length, so both must grow
  // together: 3 bytes and then 2 give 5.
  stream->data_size += n;
  return 0;
}

// The list is part of the record: edits to it change the stream, it ends with the stream, and it
// must not go to easyspdy_headers_del.
easyspdy_headers* easyspdy_stream_get_headers(easyspdy_stream* stream) { return &stream->headers; }

void easyspdy_stream_set_headers(easyspdy_stream* stream, const easyspdy_headers* headers) {
  // The old list is replaced, not merged. Null headers leave it unchanged, so clearing takes an
  // empty list; the stream's own list handed back is skipped.
  if (stream && headers && headers != &stream->headers) stream->headers = *headers;
}

}  // extern "C"
