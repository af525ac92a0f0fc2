// Byte buffers for building payloads (DMSendEx in dm_socket.h): libevent's
// evbuffer with a lock of its own, so one buffer may be filled on one thread
// and sent from another, but not used by two threads at once. The
// functions return 0 or a count on success and -1 on failure, as libevent's.
#pragma once

#include <cstdarg>

#include "qor_base_export.h"

namespace qor_base {

QOR_BASE_API void* dmbuffer_new();
QOR_BASE_API void dmbuffer_free(void* buffer);
// Bytes stored.
QOR_BASE_API unsigned int dmbuffer_get_length(const void* buffer);
// Bytes in the first chunk.
QOR_BASE_API unsigned int dmbuffer_get_contiguous_space(const void* buffer);
QOR_BASE_API int dmbuffer_expand(void* buffer, unsigned int n);
QOR_BASE_API int dmbuffer_add(void* buffer, const void* data, unsigned int n);
// Moves all of source to the end of destination.
QOR_BASE_API int dmbuffer_add_buffer(void* destination, void* source);
// Bytes added.
QOR_BASE_API int dmbuffer_add_vprintf(void* buffer, const char* format, va_list args);
// Bytes removed into destination.
QOR_BASE_API int dmbuffer_remove(void* buffer, void* destination, unsigned int n);
// Bytes copied, the buffer left as it was.
QOR_BASE_API int dmbuffer_copyout(void* buffer, void* destination, unsigned int n);
QOR_BASE_API int dmbuffer_drain(void* buffer, unsigned int n);
// The first n bytes made contiguous (0xFFFFFFFF: all of them); null when
// there are fewer.
QOR_BASE_API unsigned char* dmbuffer_pullup(void* buffer, unsigned int n);
// Reserves at least *size bytes at the end in one extent: its start in
// *pointer and its size in *size. Nothing is stored until committed.
QOR_BASE_API int dmbuffer_reserve_space(void* buffer, void** pointer, unsigned int* size);
// Stores the first n bytes written into the extent reserved last.
QOR_BASE_API int dmbuffer_commit_space(void* buffer, void* pointer, unsigned int n);

}  // namespace qor_base
