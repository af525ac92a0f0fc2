// The status of a file of the local file store: its times and its size, laid
// out as the first 20 bytes of the file's information record in the store.
#pragma once

#include <cstdint>

#pragma pack(push, 4)
struct CQorFileStatus {
  uint32_t created = 0;    // seconds since 1 January 1970, UTC
  uint32_t modified = 0;   // when a writing handle was last closed
  uint32_t last_open = 0;  // when the file was last opened
  uint64_t size = 0;       // bytes
};
#pragma pack(pop)

static_assert(sizeof(CQorFileStatus) == 20, "the first 20 bytes of the information record");
