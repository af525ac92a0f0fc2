// Real catalogues: the ".mo" files that Debian packages install, turned back
// into ".po" text by msgunfmt, compiled by catalogc and compared, entry for
// entry, with what the ".mo" file itself holds.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "tools/catalogc/tests/program_support.h"

namespace {

using Pair = std::pair<std::string, std::string>;

// Reads four bytes at "at", low byte first, and reverses them when swap is set. A word that would
// run past the end gives 0, so a caller must tell that 0 from a stored one by itself.
uint32_t Word(const std::string& b, size_t at, bool swap) {
  if (at + 4 > b.size()) return 0;
  uint32_t v = static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
               static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
  return swap ? __builtin_bswap32(v) : v;
}

// The pairs a ".mo" file gives under catalogc's rules: no header, no plural
// entries, contexts dropped; the control characters that gettext writes as
// \a \b \f \v come back as the bare letters, since catalogc only knows \n \r \t.
bool ExpectedPairs(const std::string& mo, std::vector<Pair>* out) {
  uint32_t magic = Word(mo, 0, false);
  // The ".mo" magic number read in the wrong byte order means the file was written big-endian, so
  // every later word has to be reversed too.
  bool swap = magic == 0xde120495u;
  if (!swap && magic != 0x950412deu) return false;
  // The ".mo" header holds the number of strings at byte 8, the offset of the table of originals
  // at 12 and that of the translations at 16.
  uint32_t n = Word(mo, 8, swap), orig = Word(mo, 12, swap), trans = Word(mo, 16, swap);
  auto str = [&](uint32_t table, uint32_t i) {
    // A table row is 8 bytes, the length and then the offset of the text: row 3 starts 24 bytes
    // into its table.
    uint32_t len = Word(mo, table + 8 * i, swap), off = Word(mo, table + 8 * i + 4, swap);
    return off + len <= mo.size() ? mo.substr(off, len) : std::string();
  };
  auto letters = [](std::string s) {
    for (char& c : s) {
      switch (c) {
        case '\a': c = 'a'; break;
        case '\b': c = 'b'; break;
        case '\f': c = 'f'; break;
        case '\v': c = 'v'; break;
        default: break;
      }
    }
    return s;
  };
  for (uint32_t i = 0; i < n; ++i) {
    std::string key = str(orig, i);
    // A plural key holds singular and plural with a zero byte between them. In the ".po" text its
    // values stand behind "msgstr[0]" and so on, which ParsePo does not take as a msgstr, so no
    // pair comes out.
    if (key.find('\0') != std::string::npos) continue;  // plural
    // The context stands before the key with \x04 between: "menu\x04File" is cut after position 4
    // and leaves "File".
    size_t ctx = key.find('\x04');
    if (ctx != std::string::npos) key = key.substr(ctx + 1);
    if (key.empty()) continue;  // header
    out->emplace_back(letters(key), letters(str(trans, i)));
  }
  return true;
}

bool ReadMox(const std::string& mox, std::vector<Pair>* out) {
  // Ten bytes is the shortest catalogue: six of "mox1.0" and the four of the closing zero length.
  if (mox.size() < 10 || mox.compare(0, 6, "mox1.0") != 0) return false;
  size_t at = 6;
  for (;;) {
    uint32_t klen = Word(mox, at, false);
    at += 4;
    // The closing zero must be the last thing in the file. For a file cut off here Word also gives
    // 0, but "at" is then beyond the size and the comparison fails.
    if (klen == 0) return at == mox.size();
    // The extra 4 makes sure that the length of the value is there as well as the key.
    if (at + klen + 4 > mox.size()) return false;
    std::string key = mox.substr(at, klen);
    at += klen;
    uint32_t vlen = Word(mox, at, false);
    at += 4;
    if (at + vlen > mox.size()) return false;
    out->emplace_back(key, mox.substr(at, vlen));
    at += vlen;
  }
}

std::vector<std::string> SomeMoFiles() {
  std::vector<std::string> files;
  for (const char* lang : {"zh_CN", "zh_TW", "de", "fr", "ja"}) {
    std::string dir = std::string("/usr/share/locale/") + lang + "/LC_MESSAGES";
    DIR* d = opendir(dir.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 3 && n.compare(n.size() - 3, 3, ".mo") == 0) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    // Sorted first, so the choice does not hang on the order readdir gives; at most 8 files from
    // each of the five languages.
    for (size_t i = 0; i < names.size() && i < 8; ++i) files.push_back(dir + "/" + names[i]);
  }
  return files;
}

TEST(CatalogcGettext, InstalledCataloguesCompileEntryForEntry) {
  std::vector<std::string> mo_files = SomeMoFiles();
  ASSERT_FALSE(mo_files.empty()) << "no .mo files under /usr/share/locale";
  catalogc_test::Tree t;
  std::map<std::string, std::string> po_of;  // .mox name in the tree -> source .mo
  for (size_t i = 0; i < mo_files.size(); ++i) {
    std::string rel = "cat" + std::to_string(i);
    std::string cmd = "msgunfmt '" + mo_files[i] + "' -o '" + t.root() + rel + ".po' 2>/dev/null";
    // A catalogue that msgunfmt cannot turn back is left out; the check after the loop demands
    // that at least five remain.
    if (system(cmd.c_str()) != 0) continue;
    po_of[rel + ".mox"] = mo_files[i];
  }
  ASSERT_GE(po_of.size(), 5u);
  // The empty line takes the tree's root as the folder, "N" keeps to that folder, and the last
  // line end answers the final wait for Enter.
  std::string out = t.Run("\nN\n\n");
  ASSERT_NE(out.find("Finished!!"), std::string::npos);

  size_t total = 0;
  for (const auto& [mox_name, mo_path] : po_of) {
    std::ifstream in(mo_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<Pair> expected, got;
    ASSERT_TRUE(ExpectedPairs(s.str(), &expected)) << mo_path;
    ASSERT_TRUE(ReadMox(t.Read(mox_name), &got)) << mo_path;
    // Both lists are sorted because only the content counts, not the order. Keys that became equal
    // when their contexts were dropped stay as separate pairs, so their number is compared too.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got.size(), expected.size()) << mo_path;
    EXPECT_TRUE(got == expected) << mo_path;
    EXPECT_NE(out.find(mox_name + " ...\n" + std::to_string(expected.size()) + " items written\n"),
              std::string::npos)
        << mo_path;
    total += got.size();
  }
  // Keeps the test from passing on catalogues that are nearly empty.
  EXPECT_GT(total, 100u);
}

}  // namespace
