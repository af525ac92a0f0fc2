// Thread-local state read on every message: in the static TLS block, which a
// fs-relative load reaches, instead of through __tls_get_addr, which a shared
// library's thread-locals otherwise take on every access. The block keeps a
// few hundred bytes for libraries loaded later (dlopen), so only small
// records that every message touches are marked. Not part of the interface.
#pragma once

#define QOR_FAST_TLS __attribute__((tls_model("initial-exec")))
