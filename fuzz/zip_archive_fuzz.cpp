// ZIP archives of arbitrary bytes extracted from memory into a scratch folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/storage/zip_helper.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string target = FuzzScratchFolder() + "/out";
  std::vector<unsigned char> bytes(data, data + size);
  qor_base::ZipHelper::UnZipFile(bytes.data(), static_cast<int>(bytes.size()), target.c_str(), target.c_str(),
                                 true);
  qor_test::ScratchFolder::Remove(target);
  return 0;
}
