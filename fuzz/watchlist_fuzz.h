// Watch-list files of arbitrary bytes: each target writes its input to a
// file of the run's scratch folder and reads it as one format.
#pragma once

#include <cstdint>
#include <string>

#include "components/watchlistport/group_set_internal.h"
#include "fuzz/fuzz_scratch.h"

// The input as the file `name` of the scratch folder; its system name.
inline std::string WatchListInput(const uint8_t* data, size_t size, const std::string& name) {
  const std::string path = FuzzScratchFolder() + "/" + name;
  WriteFuzzFile(path, data, size);
  return path;
}

// What every reader promises of the set it filled.
inline void CheckGroupSet(const watchlistport::GroupSet& set) {
  for (const watchlistport::WatchGroup& g : set.groups) {
    if (g.codes.size() != g.values.size() || g.codes.size() > watchlistport::kMaxGroupCodes)
      __builtin_trap();
    for (const std::string& code : g.codes)
      if (code.empty() || !g.values.count(code)) __builtin_trap();
  }
}
