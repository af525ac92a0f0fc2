// QOR_POISON(p, n) and QOR_UNPOISON(p, n) mark n bytes at p as not to be
// touched, and as usable again, for AddressSanitizer: memory a pool keeps
// for reuse is poisoned while it waits, so a use after its release is
// reported as one. Without AddressSanitizer both do nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QOR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QOR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QOR_POISON(p, n) ((void)(p), (void)(n))
#define QOR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
