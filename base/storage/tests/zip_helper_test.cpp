// ZIP archives made by the helpers open with unzip; archives made by zip
// extract with the helpers; hostile names extract nothing.
#include "base/storage/zip_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/testing/scratch_test.h"

using qor_base::ZipHelper;

namespace {

class ZipTest : public qor_test::ScratchTest {
 protected:
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
  }
  std::string Big() const {
    std::string s;
    for (int i = 0; i < 200000; ++i) s += static_cast<char>('a' + (i * 7919) % 26);
    return s;
  }
};

// A stored (uncompressed) archive with the given entry names, written byte by
// byte so that names zip(1) would refuse can be tested; `flags` is every
// entry's general-purpose flag word.
std::string StoredArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                          unsigned flags = 0) {
  auto u16 = [](std::string& s, unsigned v) { s += char(v & 0xff); s += char(v >> 8); };
  auto u32 = [&](std::string& s, unsigned v) { u16(s, v & 0xffff); u16(s, v >> 16); };
  std::string local, central;
  for (const auto& e : entries) {
    unsigned crc = 0xffffffffu;
    for (unsigned char c : e.second) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    unsigned offset = static_cast<unsigned>(local.size());
    u32(local, 0x04034b50);
    u16(local, 10);
    u16(local, flags);
    u16(local, 0);
    u16(local, 0);
    u16(local, 0x21);
    u32(local, crc); u32(local, e.second.size()); u32(local, e.second.size());
    u16(local, e.first.size()); u16(local, 0);
    local += e.first + e.second;
    u32(central, 0x02014b50);
    u16(central, 20);
    u16(central, 10);
    u16(central, flags);
    u16(central, 0);
    u16(central, 0); u16(central, 0x21); u32(central, crc); u32(central, e.second.size());
    u32(central, e.second.size()); u16(central, e.first.size()); u16(central, 0); u16(central, 0);
    u16(central, 0); u16(central, 0); u32(central, 0); u32(central, offset);
    central += e.first;
  }
  std::string end;
  u32(end, 0x06054b50); u16(end, 0); u16(end, 0); u16(end, entries.size()); u16(end, entries.size());
  u32(end, central.size()); u32(end, local.size()); u16(end, 0);
  return local + central + end;
}

}  // namespace

TEST_F(ZipTest, ZipFileStoresTheNameAloneAndUnzipReadsIt) {
  Shell("mkdir -p src/deep");
  Write("src/deep/a.txt", Big());
  ASSERT_TRUE(ZipHelper::ZipFile(Path("one.zip").c_str(), Path("src/deep/a.txt").c_str()));
  EXPECT_EQ(0, Shell("unzip -tq one.zip"));
  EXPECT_EQ(0, Shell("mkdir out && cd out && unzip -q ../one.zip && cmp a.txt ../src/deep/a.txt"));
  // ZipFile always makes a new archive.
  Write("b.txt", "b");
  ASSERT_TRUE(ZipHelper::ZipFile(Path("one.zip").c_str(), Path("b.txt").c_str()));
  EXPECT_EQ(0, Shell("test \"$(unzip -Z1 one.zip)\" = b.txt"));
  EXPECT_FALSE(ZipHelper::ZipFile(Path("two.zip").c_str(), Path("missing.txt").c_str()));
}

TEST_F(ZipTest, ZipFilesKeepsPathsCreatesOrAppends) {
  Shell("mkdir -p src/sub");
  Write("src/a.txt", "alpha");
  Write("src/sub/b.txt", Big());
  std::vector<std::string> first = {Path("src/a.txt")};
  // Not there yet: created although create is false.
  ASSERT_TRUE(ZipHelper::ZipFiles(Path("many.zip").c_str(), first, false));
  std::vector<std::string> second = {Path("src/sub/b.txt")};
  ASSERT_TRUE(ZipHelper::ZipFiles(Path("many.zip").c_str(), second, false));
  EXPECT_EQ(0, Shell("unzip -tq many.zip"));
  std::string rel = dir_.substr(1);  // entries keep the path without its root
  EXPECT_EQ(0, Shell("test \"$(unzip -Z1 many.zip | tr '\\n' ' ')\" = '" + rel + "/src/a.txt " + rel +
                     "/src/sub/b.txt '"));
  // create true replaces the archive.
  ASSERT_TRUE(ZipHelper::ZipFiles(Path("many.zip").c_str(), second, true));
  EXPECT_EQ(0, Shell("test \"$(unzip -Z1 many.zip)\" = '" + rel + "/src/sub/b.txt'"));

  // A file that cannot be read fails the call.
  std::vector<std::string> bad = {Path("src/a.txt"), Path("src/none.txt")};
  EXPECT_FALSE(ZipHelper::ZipFiles(Path("bad.zip").c_str(), bad, true));
  // A folder cannot be an archive.
  EXPECT_FALSE(ZipHelper::ZipFiles(Path("src").c_str(), first, false));
}

TEST_F(ZipTest, ArchivesOfZipExtractKeepingPaths) {
  Shell("mkdir -p in/d/e && echo one > in/d/one.txt && echo two > in/d/e/two.txt");
  Write("in/big.bin", Big());
  ASSERT_EQ(0, Shell("cd in && zip -qr ../made.zip ."));
  ASSERT_TRUE(ZipHelper::UnZipFile(Path("made.zip").c_str(), Path("test").c_str(), Path("out").c_str(), true));
  EXPECT_EQ(0, Shell("diff -r in out"));

  // The same archive from memory.
  std::string bytes = Read("made.zip");
  ASSERT_TRUE(ZipHelper::UnZipFile(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()),
                                   Path("test").c_str(), Path("mem").c_str(), true));
  EXPECT_EQ(0, Shell("diff -r in mem"));
}

TEST_F(ZipTest, WithoutOverwriteWritableFilesInTheTestFolderAreKept) {
  Shell("mkdir -p in && echo new > in/keep.txt && echo new > in/ro.txt && echo new > in/missing.txt");
  ASSERT_EQ(0, Shell("cd in && zip -q ../u.zip keep.txt ro.txt missing.txt"));
  Shell("mkdir -p out && echo old > out/keep.txt && echo old > out/ro.txt && chmod a-w out/ro.txt");
  // The test folder is the target itself, as callers use it.
  ASSERT_TRUE(ZipHelper::UnZipFile(Path("u.zip").c_str(), Path("out").c_str(), Path("x").c_str(), false));
  EXPECT_FALSE(Exists("x/keep.txt"));
  EXPECT_EQ("new\n", Read("x/ro.txt"));
  EXPECT_EQ("new\n", Read("x/missing.txt"));
  ASSERT_TRUE(ZipHelper::UnZipFile(Path("u.zip").c_str(), Path("out").c_str(), Path("y").c_str(), true));
  EXPECT_EQ("new\n", Read("y/keep.txt"));
}

TEST_F(ZipTest, HostileNamesExtractNothing) {
  const char* hostile[] = {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "C:/evil.txt",
                           "c:evil.txt", "..\\evil.txt", "a\\..\\..\\evil.txt", ".."};
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    Write("h.zip", StoredArchive({{"fine.txt", "ok"}, {name, "bad"}}));
    EXPECT_EQ(0, Shell("unzip -l h.zip"));  // a well-formed archive
    EXPECT_FALSE(ZipHelper::UnZipFile(Path("h.zip").c_str(), Path("t").c_str(), Path("out/in").c_str(), true));
    EXPECT_FALSE(Exists("out/in/fine.txt"));
    EXPECT_FALSE(Exists("out/evil.txt"));
    EXPECT_FALSE(Exists("evil.txt"));
  }
  // Names that merely contain dots are fine.
  Write("ok.zip", StoredArchive({{"a..b/c...txt", "ok"}, {"d/", ""}}));
  ASSERT_TRUE(ZipHelper::UnZipFile(Path("ok.zip").c_str(), Path("t").c_str(), Path("good").c_str(), true));
  EXPECT_EQ("ok", Read("good/a..b/c...txt"));
}

TEST_F(ZipTest, ChineseNamesExtractUnderTheirOwnNames) {
  const unsigned kUtf8Names = 1u << 11;
  // "报.txt" in GBK without the flag, and in UTF-8 with it: the same file on disk.
  Write("gbk.zip", StoredArchive({{"d/\xB1\xA8.txt", "gbk"}}));
  ASSERT_TRUE(ZipHelper::UnZipFile(Path("gbk.zip").c_str(), Path("t").c_str(), Path("a").c_str(), true));
  EXPECT_EQ("gbk", Read(std::string("a/d/") + u8"\u62a5.txt"));
  Write("utf8.zip", StoredArchive({{u8"d/\u62a5.txt", "utf8"}}, kUtf8Names));
  ASSERT_TRUE(ZipHelper::UnZipFile(Path("utf8.zip").c_str(), Path("t").c_str(), Path("b").c_str(), true));
  EXPECT_EQ("utf8", Read(std::string("b/d/") + u8"\u62a5.txt"));
  // A name the system's code page cannot hold would be written under another
  // name: the archive is refused before anything is written.
  Write("emoji.zip", StoredArchive({{"fine.txt", "ok"}, {u8"\U0001F600.txt", "x"}}, kUtf8Names));
  EXPECT_FALSE(
      ZipHelper::UnZipFile(Path("emoji.zip").c_str(), Path("t").c_str(), Path("c").c_str(), true));
  EXPECT_FALSE(Exists("c/fine.txt"));
}

TEST_F(ZipTest, NamesLongerThanAKilobyteExtractWhole) {
  // Five folders of 200 characters and a file: 1,010 bytes of name and more.
  std::string name;
  for (char c = 'a'; c < 'f'; ++c) name += std::string(200, c) + "/";
  name += "long-name-at-the-end.txt";
  ASSERT_GT(name.size(), 1024u);
  Write("long.zip", StoredArchive({{name, "deep"}}));
  ASSERT_EQ(0, Shell("unzip -l long.zip"));
  ASSERT_TRUE(ZipHelper::UnZipFile(Path("long.zip").c_str(), Path("t").c_str(), Path("out").c_str(), true));
  EXPECT_EQ("deep", Read("out/" + name));
}

TEST_F(ZipTest, DamagedArchivesFail) {
  Write("junk.zip", "not a zip at all");
  EXPECT_FALSE(ZipHelper::UnZipFile(Path("junk.zip").c_str(), Path("t").c_str(), Path("o").c_str(), true));
  EXPECT_FALSE(ZipHelper::UnZipFile(Path("none.zip").c_str(), Path("t").c_str(), Path("o").c_str(), true));
  unsigned char junk[] = "PK\x05\x06 short";
  EXPECT_FALSE(ZipHelper::UnZipFile(junk, sizeof junk, Path("t").c_str(), Path("o").c_str(), true));
  EXPECT_FALSE(ZipHelper::UnZipFile(nullptr, 10, Path("t").c_str(), Path("o").c_str(), true));

  // A flipped byte in stored data fails its CRC check.
  std::string archive = StoredArchive({{"f.txt", "hello"}});
  archive[30 + 5 + 1] ^= 1;
  Write("crc.zip", archive);
  EXPECT_FALSE(ZipHelper::UnZipFile(Path("crc.zip").c_str(), Path("t").c_str(), Path("o").c_str(), true));
}
