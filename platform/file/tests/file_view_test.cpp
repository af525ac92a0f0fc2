// Read-only views of open files: the bytes of any range inside the file, from
// offsets on or off a page boundary, and nothing past the file's end.
#include "platform/file/file_view.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file/file_error.h"
#include "platform/testing/scratch_test.h"

namespace {

using FileViewTest = qor_test::ScratchTest;

// Multiplying by 7 alone repeats every 256 bytes, so a view that began a whole page off would look
// right. The i / 251 term breaks that: byte 0 is 0, while byte 4096 is 16.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// The size is passed because the pattern holds zero bytes, where a C string would end.
std::string Bytes(const qor_platform::FileView& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size());
}

TEST_F(FileViewTest, MapsAnyRangeInsideTheFile) {
  const std::string bytes = Pattern(300000);
  Write("f.bin", bytes);
  win::File file;
  ASSERT_TRUE(file.Open(Path("f.bin"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  // With pages of 4096 bytes, 262144 is a page start with 37856 bytes after it, 4095+2 crosses a
  // boundary, and 299999+1 is the last byte of the file.
  struct Case {
    uint64_t offset;
    size_t length;
  } cases[] = {{0, 300000}, {0, 1}, {262144, 300000 - 262144}, {4095, 2}, {12345, 100000}, {299999, 1}};
  qor_platform::FileView view;
  // One view serves every case with no Unmap between, so each Map has to replace the range before
  // it.
  for (const Case& c : cases) {
    ASSERT_TRUE(view.Map(file, c.offset, c.length)) << c.offset << "+" << c.length;
    EXPECT_EQ(view.size(), c.length);
    EXPECT_TRUE(Bytes(view) == bytes.substr(c.offset, c.length)) << c.offset << "+" << c.length;
  }
  file.Close();
  EXPECT_EQ(Bytes(view), bytes.substr(299999, 1)) << "the view outlives the open";
  view.Unmap();
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.size(), 0u);
}

TEST_F(FileViewTest, RefusesRangesPastTheEndAndFilesNotOpenForReading) {
  Write("f.bin", "0123456789");
  win::File file;
  ASSERT_TRUE(file.Open(Path("f.bin"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  qor_platform::FileView view;
  ASSERT_TRUE(view.Map(file, 2, 3));
  // 8 + 3 is 11, one past the ten bytes.
  EXPECT_FALSE(view.Map(file, 8, 3));
  EXPECT_EQ(win::GetLastError(), win::ERROR_HANDLE_EOF);
  EXPECT_EQ(view.data(), nullptr) << "a failed map leaves no earlier view behind";
  // An empty range still needs its offset within the file: 11 is refused, 10 is the end itself and
  // is accepted.
  EXPECT_FALSE(view.Map(file, 11, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_HANDLE_EOF);
  EXPECT_TRUE(view.Map(file, 10, 0)) << "nothing at the end";
  EXPECT_EQ(view.size(), 0u);

  win::File writer;
  ASSERT_TRUE(writer.Open(Path("w.bin"), win::GENERIC_WRITE, 0, win::CREATE_NEW));
  // The new file is empty, so 0+0 is in range and only the missing read access can refuse it.
  EXPECT_FALSE(view.Map(writer, 0, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  win::File closed;
  EXPECT_FALSE(view.Map(closed, 0, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(FileViewTest, AMovedViewKeepsItsBytes) {
  Write("f.bin", "abcdef");
  win::File file;
  ASSERT_TRUE(file.Open(Path("f.bin"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  qor_platform::FileView a;
  ASSERT_TRUE(a.Map(file, 1, 4));
  qor_platform::FileView b(std::move(a));
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(Bytes(b), "bcde");
  qor_platform::FileView c;
  ASSERT_TRUE(c.Map(file, 0, 1));
  // The target already shows "a", which the assignment has to replace with the four bytes moved
  // in.
  c = std::move(b);
  EXPECT_EQ(Bytes(c), "bcde");
}

}  // namespace
