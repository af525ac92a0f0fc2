// Real catalogues end to end: Debian's ".mo" files turned back into ".po"
// text by msgunfmt, compiled by catalogc into locale/zh_CN/LC_MESSAGES/, and
// loaded by QorIntl, which must answer every key with the text the ".mo"
// file itself holds for it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/scratch_test.h"
#include "skin/intl/qor_intl.h"

namespace {

uint32_t Word(const std::string& b, size_t at, bool swap) {
  if (at + 4 > b.size()) return 0;
  uint32_t v = static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
               static_cast<uint8_t>(b[at + 2]) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
  return swap ? __builtin_bswap32(v) : v;
}

// What the ".mo" file holds under the catalogue's rules, in the file's order
// (a later key replaces an earlier one): no header, no plural entries,
// contexts dropped, and the control characters gettext writes as \a \b \f \v
// as the bare letters (the compiler knows only \n \r \t).
bool ExpectedTexts(const std::string& mo, std::map<std::string, std::string>* out) {
  uint32_t magic = Word(mo, 0, false);
  bool swap = magic == 0xde120495u;
  if (!swap && magic != 0x950412deu) return false;
  uint32_t n = Word(mo, 8, swap), orig = Word(mo, 12, swap), trans = Word(mo, 16, swap);
  auto str = [&](uint32_t table, uint32_t i) {
    uint32_t len = Word(mo, table + 8 * i, swap), off = Word(mo, table + 8 * i + 4, swap);
    return off + len <= mo.size() ? mo.substr(off, len) : std::string();
  };
  auto letters = [](std::string s) {
    for (char& c : s) {
      if (c == '\a') c = 'a';
      if (c == '\b') c = 'b';
      if (c == '\f') c = 'f';
      if (c == '\v') c = 'v';
    }
    return s;
  };
  for (uint32_t i = 0; i < n; ++i) {
    std::string key = str(orig, i);
    if (key.find('\0') != std::string::npos) continue;
    size_t ctx = key.find('\x04');
    if (ctx != std::string::npos) key = key.substr(ctx + 1);
    if (key.empty()) continue;
    (*out)[letters(key)] = letters(str(trans, i));
  }
  return true;
}

std::vector<std::string> ChineseMoFiles() {
  std::vector<std::string> files;
  const std::string dir = "/usr/share/locale/zh_CN/LC_MESSAGES";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 3 && n.compare(n.size() - 3, 3, ".mo") == 0) files.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  if (files.size() > 6) files.resize(6);
  return files;
}

class GettextCatalogueTest : public qor_test::ScratchTest {
 protected:
  GettextCatalogueTest() { setenv("QOR_MODULE_DIR", (dir_ + "/").c_str(), 1); }
};

TEST_F(GettextCatalogueTest, EveryKeyAnswersTheTextOfTheMoFile) {
  const std::vector<std::string> mo_files = ChineseMoFiles();
  ASSERT_GE(mo_files.size(), 3u) << "too few .mo files under /usr/share/locale/zh_CN";
  const std::string messages = dir_ + "/locale/zh_CN/LC_MESSAGES";
  size_t checked = 0;
  for (const std::string& mo_path : mo_files) {
    Shell("rm -f locale/zh_CN/LC_MESSAGES/*");
    Write("locale/zh_CN/LC_MESSAGES/keep", "");
    ASSERT_EQ(Shell("msgunfmt '" + mo_path + "' -o '" + messages + "/default.po'"), 0) << mo_path;
    Write("answers.txt", messages + "\nN\n\n");
    ASSERT_EQ(
        Shell("QOR_EXE_DIR='" + dir_ + "/' timeout 300 '" QOR_RUNTIME_DIR "/catalogc' < answers.txt"), 0);
    ASSERT_TRUE(Exists("locale/zh_CN/LC_MESSAGES/default.mox")) << mo_path;

    std::ifstream in(mo_path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::map<std::string, std::string> expected;
    ASSERT_TRUE(ExpectedTexts(bytes.str(), &expected)) << mo_path;

    qor_skin::QorIntl& intl = qor_skin::QorIntl::Instance();
    intl.PreparePackage(qor_skin::QorIntl::kNone, "default");
    ASSERT_EQ(intl.GetPackageLanguage(), qor_skin::QorIntl::kChineseSimplified);
    for (const auto& [key, text] : expected) {
      EXPECT_EQ(intl.GetText(key.c_str()), text) << mo_path << ": " << key;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace
