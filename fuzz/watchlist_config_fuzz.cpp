// The importer's configuration "imptstk.xml" of arbitrary bytes: parsed,
// and every finder it gives searched once under a small scratch tree, so
// that patterns of any shape go through the wildcard search.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "components/watchlistport/importer_config_internal.h"
#include "fuzz/fuzz_scratch.h"

namespace {

// A tree a, a/b, a/b/c, x with a file in each, and a drive table without
// drives; sources whose paths climb out with ".." are not searched.
const watchlistport::DriveTable& Drives() {
  static const watchlistport::DriveTable* drives = [] {
    const std::string root = FuzzScratchFolder();
    for (const char* name : {"a/b/c/f.txt", "a/b/f.txt", "a/f.txt", "x/f.txt"}) {
      const std::string path = root + "/" + name;
      for (size_t i = root.size() + 1; i < path.size(); ++i)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
      WriteFuzzFile(path, reinterpret_cast<const uint8_t*>("1600000\n"), 8);
    }
    WriteFuzzFile(root + "/imptstk.ini", reinterpret_cast<const uint8_t*>("[drives]\nC:=\nD:=\n"), 17);
    auto* table = new watchlistport::DriveTable;
    table->Load(root);
    return table;
  }();
  return *drives;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const watchlistport::DriveTable& drives = Drives();
  watchlistport::SourceList sources =
      watchlistport::ParseImporterConfig(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& source : sources) {
    bool climbs = false;
    for (const auto& finder : source->finders()) {
      if (finder->GetPath().compare(0, source->fdir().size(), source->fdir()) != 0) __builtin_trap();
      climbs = climbs || finder->GetPath().find("..") != std::string::npos;
    }
    if (climbs) continue;
    std::string found;
    if (source->Match(FuzzScratchFolder(), drives, &found) && found.empty()) __builtin_trap();
    watchlistport::GroupSet set;
    source->CheckFiles(set, drives);
  }
  return 0;
}
