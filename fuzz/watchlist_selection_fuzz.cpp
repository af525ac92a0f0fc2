// A page's selection of arbitrary bytes merged among the finds of one scan
// of a small scratch tree; a merge that succeeds leaves a merge file that
// reads back as a JSON array and is gone after.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "components/watchlistport/importer_internal.h"
#include "components/watchlistport/merge_file_internal.h"
#include "fuzz/fuzz_scratch.h"

namespace {

// Two programs under the drive E: of the scratch folder.
watchlistport::Importer& ScannedImporter() {
  static watchlistport::Importer* importer = [] {
    const std::string root = FuzzScratchFolder();
    setenv("TMPDIR", root.c_str(), 1);
    for (const char* folder : {"/e", "/e/ProgA", "/e/Soft", "/e/Soft/ProgB"})
      mkdir((root + folder).c_str(), 0700);
    auto write = [&](const std::string& name, const std::string& text) {
      WriteFuzzFile(root + "/" + name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    write("e/ProgA/a.txt", "1600000\n0000001\n");
    write("e/Soft/ProgB/b.txt", "1600001\n");
    write("imptstk.ini", "[drives]\nC:=\nD:=\nE:=e\n");
    write("imptstk.xml",
          "<s><a Name=\"A\" fdir=\"\\ProgA\\\" ftype=\"3\"><f path=\"a.txt\"/></a>"
          "<b Name=\"B\" fdir=\"\" ftype=\"3\"><f path=\"\\b.txt\"/></b></s>");
    auto* made = new watchlistport::Importer(root);
    made->LoadConfigIfEmpty();
    made->SetScanRoot("E:");
    made->ScanSources();
    if (made->matched_folders().empty()) __builtin_trap();
    return made;
  }();
  return *importer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  watchlistport::Importer& importer = ScannedImporter();
  if (!importer.MergeSources(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  std::string json;
  if (!watchlistport::ReadMergeFile(importer.merge_path(), &json) || json.empty() || json[0] != '[')
    __builtin_trap();
  struct stat st;
  if (stat(importer.merge_path().c_str(), &st) == 0) __builtin_trap();
  return 0;
}
