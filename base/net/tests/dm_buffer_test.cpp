// The byte buffers: reserving and committing, and the evbuffer calls they
// stand for.
#include <cstdarg>
#include <cstring>
#include <string>

#include "base/net/dm_buffer.h"
#include "base/net/tests/net_test_support.h"

namespace {

// Collects the variable arguments into a va_list, the form dmbuffer_add_vprintf takes, and hands
// its result back unchanged.
int AddFormatted(void* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = qor_base::dmbuffer_add_vprintf(buffer, format, args);
  va_end(args);
  return n;
}

TEST(DmBuffer, ReserveGivesAtLeastTheSizeAndCommitStoresWhatWasWritten) {
  void* buffer = qor_base::dmbuffer_new();
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(qor_base::dmbuffer_add(buffer, "head", 4), 0);
  void* at = nullptr;
  // Goes in as the room wanted and comes back as the room given, which may be more than 100.
  unsigned int size = 100;
  ASSERT_EQ(qor_base::dmbuffer_reserve_space(buffer, &at, &size), 0);
  ASSERT_NE(at, nullptr);
  EXPECT_GE(size, 100u);
  EXPECT_EQ(qor_base::dmbuffer_get_length(buffer), 4u) << "nothing stored before the commit";
  // Only 40 of the reserved bytes are filled and committed, through the pointer the reserve gave,
  // so the length becomes 4 + 40 = 44 whatever the size granted.
  std::memset(at, 'x', 40);
  ASSERT_EQ(qor_base::dmbuffer_commit_space(buffer, at, 40), 0);
  EXPECT_EQ(qor_base::dmbuffer_get_length(buffer), 44u);
  char out[64] = {};
  EXPECT_EQ(qor_base::dmbuffer_copyout(buffer, out, sizeof out), 44);
  EXPECT_EQ(std::string(out, 44), "head" + std::string(40, 'x'));
  qor_base::dmbuffer_free(buffer);
}

TEST(DmBuffer, AddRemoveDrainPullupAndMoves) {
  void* a = qor_base::dmbuffer_new();
  void* b = qor_base::dmbuffer_new();
  // "port=7709;" is 4 + 1 + 4 + 1 = 10 characters, and the result is that count, where the plain
  // add gives 0.
  EXPECT_EQ(AddFormatted(a, "%s=%d;", "port", 7709), 10);
  EXPECT_EQ(qor_base::dmbuffer_add(b, "tail", 4), 0);
  EXPECT_EQ(qor_base::dmbuffer_add_buffer(a, b), 0);
  EXPECT_EQ(qor_base::dmbuffer_get_length(b), 0u);
  EXPECT_EQ(qor_base::dmbuffer_get_length(a), 14u);
  EXPECT_EQ(qor_base::dmbuffer_expand(a, 1 << 16), 0);
  EXPECT_GE(qor_base::dmbuffer_get_contiguous_space(a), 1u);
  // The largest unsigned value asks for the whole content in one piece; any other size above the
  // 14 bytes stored gives null, as 15 does below.
  unsigned char* whole = qor_base::dmbuffer_pullup(a, 0xFFFFFFFFu);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), 14), "port=7709;tail");
  EXPECT_EQ(qor_base::dmbuffer_pullup(a, 15), nullptr) << "fewer bytes than asked";
  // Dropping 5 bytes takes off "port=", the remove takes "7709", and ";tail" is left: 14 - 5 - 4 =
  // 5.
  EXPECT_EQ(qor_base::dmbuffer_drain(a, 5), 0);
  char out[16] = {};
  EXPECT_EQ(qor_base::dmbuffer_remove(a, out, 4), 4);
  EXPECT_EQ(std::string(out, 4), "7709");
  EXPECT_EQ(qor_base::dmbuffer_get_length(a), 5u);
  qor_base::dmbuffer_free(a);
  qor_base::dmbuffer_free(b);
  qor_base::dmbuffer_free(nullptr);
}

}  // namespace
