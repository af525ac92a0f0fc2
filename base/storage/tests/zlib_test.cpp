// zlib blocks: the statuses callers rely on, and whole files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/storage/zip_helper.h"
#include "platform/testing/scratch_test.h"

using qor_base::ZipHelper;

namespace {

// compressBound gives the largest size the packed text can need, so the buffer cannot be too
// small. len goes in as the room available and comes back as the bytes used, to which the vector
// is then cut. EXPECT_EQ is used because ASSERT_EQ cannot stand in a function that returns a
// value.
std::vector<unsigned char> Compressed(const std::string& text) {
  std::vector<unsigned char> out(compressBound(text.size()));
  unsigned long len = out.size();
  EXPECT_EQ(0, ZipHelper::ZlibCompress(out.data(), &len, reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size()));
  out.resize(len);
  return out;
}

class ZlibFileTest : public qor_test::ScratchTest {};

}  // namespace

TEST(ZlibTest, UncompressStatuses) {
  std::string text(1000, 'q');
  text += "tail";
  std::vector<unsigned char> packed = Compressed(text);

  // Ten bytes more than needed, so that the length handed back is seen to be the text's and not
  // the buffer's. len is set again before each call because the call may overwrite it.
  std::vector<unsigned char> out(text.size() + 10);
  unsigned long len = text.size() - 1;  // one byte too small
  EXPECT_EQ(-5, ZipHelper::ZlibUncompress(out.data(), &len, packed.data(), packed.size()));
  len = out.size();
  ASSERT_EQ(0, ZipHelper::ZlibUncompress(out.data(), &len, packed.data(), packed.size()));
  EXPECT_EQ(text.size(), len);
  EXPECT_EQ(text, std::string(out.begin(), out.begin() + len));

  const unsigned char junk[] = "this is no zlib stream";
  len = out.size();
  // A zlib header read as a 16-bit number must be a multiple of 31. "th" is 0x7468 = 29,800, which
  // leaves 9, so the data is refused at its start.
  EXPECT_EQ(-3, ZipHelper::ZlibUncompress(out.data(), &len, junk, sizeof junk));
  len = out.size();
  // Cut input gives -3 and not -5, since out has room to spare: -5 is the status for a buffer that
  // is too small.
  EXPECT_EQ(-3, ZipHelper::ZlibUncompress(out.data(), &len, packed.data(), packed.size() / 2));  // cut short

  // Four bytes cannot hold even an empty stream, whose header and checksum alone take six.
  unsigned char small[4];
  unsigned long small_len = sizeof small;
  EXPECT_EQ(-5, ZipHelper::ZlibCompress(small, &small_len, reinterpret_cast<const unsigned char*>(text.data()),
                                        text.size()));
}

TEST_F(ZlibFileTest, WholeFiles) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "row " + std::to_string(i % 17) + "\n";
  Write("t.txt", text);
  int packed_len = -1, source_len = -1;
  // This overload reads a whole file and returns an array the caller owns, hence the array form of
  // unique_ptr. Both lengths come back through the references.
  std::unique_ptr<unsigned char[]> packed(ZipHelper::ZlibCompress(Path("t.txt").c_str(), packed_len, source_len));
  ASSERT_NE(nullptr, packed);
  EXPECT_EQ(static_cast<int>(text.size()), source_len);
  std::string out(text.size(), '\0');
  unsigned long len = out.size();
  ASSERT_EQ(0, ZipHelper::ZlibUncompress(reinterpret_cast<unsigned char*>(&out[0]), &len, packed.get(), packed_len));
  EXPECT_EQ(text, out);

  Write("empty.txt", "");
  // An empty file gives null just like a missing one, so callers cannot tell them apart by the
  // result. Both lengths keep the -1 set here.
  packed_len = source_len = -1;
  EXPECT_EQ(nullptr, ZipHelper::ZlibCompress(Path("empty.txt").c_str(), packed_len, source_len));
  EXPECT_EQ(nullptr, ZipHelper::ZlibCompress(Path("none.txt").c_str(), packed_len, source_len));
  EXPECT_EQ(-1, packed_len);
  EXPECT_EQ(-1, source_len);
}
