// Style files of arbitrary bytes, read as a colour-and-font file (colours
// loaded and saved back into it, fonts loaded and saved) and as an
// image-list file, in a runtime tree of their own.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/config/config_manager.h"
#include "fuzz/fuzz_scratch.h"
#include "skin/style/color_table.h"
#include "skin/style/font_table.h"
#include "skin/style/image_manager.h"

namespace {

constexpr char kConfigName[] = "qor_skin\\style";

// The tree: config.xml naming the style configuration, a bitmap for the
// image lists, and the folder the input goes to.
const std::string& Folder() {
  static const std::string folder = [] {
    const std::string& f = FuzzScratchFolder();
    setenv("QOR_MODULE_DIR", (f + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (f + "/").c_str(), 1);
    for (const char* sub : {"/cfg", "/cfg/system", "/cfg/system/qor_skin", "/img"})
      mkdir((f + sub).c_str(), 0700);
    const std::string config =
        "<qor><MODULE name=\"qor_skin\"><CONFIG name=\"style\" path=\"qor_skin\\style.xml\" "
        "filetype=\"xml\" "
        "modifymode=\"user\"/></MODULE></qor>";
    WriteFuzzFile(f + "/cfg/system/config.xml", reinterpret_cast<const uint8_t*>(config.data()),
                  config.size());
    // A 32 x 16 bitmap of 24 bits, all black.
    std::string bmp(54 + 32 * 3 * 16, '\0');
    const uint8_t head[] = {'B', 'M', 0x36, 0x06, 0, 0, 0, 0,  0, 0, 54, 0, 0, 0,  40,
                            0,   0,   0,    32,   0, 0, 0, 16, 0, 0, 0,  1, 0, 24, 0};
    bmp.replace(0, sizeof head, reinterpret_cast<const char*>(head), sizeof head);
    WriteFuzzFile(f + "/img/strip.bmp", reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
    CConfigManager::GetInstance();
    return f;
  }();
  return folder;
}

std::string Backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = Folder();
  WriteFuzzFile(folder + "/cfg/system/qor_skin/input.xml", data, size);
  std::remove((folder + "/cfg/user/qor_skin/input.xml").c_str());
  const std::string file = Backslashed(folder + "/cfg/system/qor_skin/input.xml");

  qor_skin::ColorTable colors;
  colors.SetConfigKeyName(kConfigName);
  if (colors.Load(file.c_str())) {
    for (const qor_skin::ColorEntry& entry : colors.Entries())
      if (entry.name.IsEmpty() || colors.GetColor(entry.name) == 0x12345678) abort();
    colors.Save(file.c_str());
  }
  qor_skin::FontTable fonts;
  fonts.SetConfigKeyName(kConfigName);
  if (fonts.Load(file.c_str())) {
    for (const mfc::CString& name : fonts.GetNames())
      if (!fonts.GetFont(name)) abort();
    fonts.Save(file.c_str());
  }
  ImageManager images;
  images.SetConfigKeyName(kConfigName);
  images.loadImageConfig(file.c_str());
  return 0;
}
