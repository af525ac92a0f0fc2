/*
 * Checks the packet and zlib code on bytes built in memory. One helper lays out an answer record
 * whose stated table length need not match the bytes after it, and the other makes real zlib
 * streams. The tests feed sound and damaged input to the decoders, and check the login record's
 * layout and the rule for answer kinds.
 */
#include "feedhub/net/wire_internal.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/bytes/little_endian.h"

namespace {

using feedhub::AnswerPacket;
using feedhub::InflateZlib;
using feedhub::ReadAnswer;

// The record holds count 3, kind 0 and flags 2, followed by extra filler bytes. table_length is
// written as given, so a case can make the two disagree: Record(9, 5, 4) claims 5 bytes and
// carries 4.
std::string Record(int32_t id, int32_t table_length, size_t extra) {
  std::string bytes(20 + extra, 'T');
  qor_platform::StoreLE32(&bytes[0], static_cast<uint32_t>(id));
  qor_platform::StoreLE32(&bytes[4], 3);
  qor_platform::StoreLE32(&bytes[8], 0);
  qor_platform::StoreLE32(&bytes[12], 2);
  qor_platform::StoreLE32(&bytes[16], static_cast<uint32_t>(table_length));
  return bytes;
}

std::string Compress(const std::string& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(plain.data()),
           static_cast<uLong>(plain.size()));
  // compress replaces size, at first the worst case, with the length it wrote. Untrimmed, the
  // leftover zero bytes would be trailing data, which InflateZlib refuses.
  out.resize(size);
  return out;
}

// An answer is read only when its length is exactly the record and L.
TEST(WireTest, AnAnswerIsReadOnlyWhenItsLengthIsTheRecordAndItsTable) {
  struct Case {
    int32_t table_length;
    size_t extra;  // bytes after the record
    size_t cut;    // bytes removed from the end
    bool read;
  } cases[] = {
      {0, 0, 0, true},   // L = 0: no table
      {0, 1, 0, false},  // payload of 21 with L = 0
      {5, 5, 0, true},
      {5, 4, 0, false},
      {0, 0, 1, false},            // 19 bytes: the record itself is short
      {-1, 0, 0, false},           // negative L
      {0x7FFFFFF0, 16, 0, false},  // L far beyond the payload
  };
  for (const Case& c : cases) {
    std::string bytes = Record(9, c.table_length, c.extra);
    bytes.resize(bytes.size() - c.cut);
    AnswerPacket packet;
    EXPECT_EQ(ReadAnswer(bytes.data(), static_cast<uint32_t>(bytes.size()), &packet), c.read)
        << c.table_length << " " << c.extra << " " << c.cut;
    if (c.read) {
      EXPECT_EQ(packet.id, 9);
      EXPECT_EQ(packet.count, 3);
      EXPECT_EQ(packet.flags, 2u);
      EXPECT_EQ(packet.table_length, c.table_length);
      EXPECT_EQ(packet.table == nullptr, c.table_length == 0);
    }
  }
}

TEST(WireTest, ZlibAnswersInflateWholeWithinTheCap) {
  std::string plain;
  for (int i = 0; plain.size() < 50000; ++i) plain += std::to_string(i * 7919 % 1000) + ",";
  const std::string packed = Compress(plain);
  // InflateZlib starts with a buffer of twice the input, so a ratio above 4 makes it double at
  // least twice (2x, 4x, 8x) and continue the output across each resize.
  ASSERT_GT(plain.size(), 4 * packed.size());  // some five to one or more
  std::string out;
  ASSERT_TRUE(InflateZlib(packed.data(), static_cast<uint32_t>(packed.size()), 1u << 20, &out));
  EXPECT_EQ(out, plain);

  // 100:1 as well, growing well past twice the input.
  const std::string zeros(1 << 20, '\0');
  const std::string packed_zeros = Compress(zeros);
  // The cap equals the output size here, so a buffer filled to its last byte must still count as a
  // whole stream.
  ASSERT_TRUE(
      InflateZlib(packed_zeros.data(), static_cast<uint32_t>(packed_zeros.size()), 1u << 20, &out));
  EXPECT_EQ(out, zeros);
  // One byte over the cap is refused rather than allocated.
  EXPECT_FALSE(
      InflateZlib(packed_zeros.data(), static_cast<uint32_t>(packed_zeros.size()), (1u << 20) - 1, &out));
  // out held the zeros of the call before, so a refusal must also clear it.
  EXPECT_TRUE(out.empty());

  const std::string truncated = packed.substr(0, packed.size() / 2);
  EXPECT_FALSE(InflateZlib(truncated.data(), static_cast<uint32_t>(truncated.size()), 1u << 20, &out));
  // The stream itself ends properly, but one input byte is left over.
  const std::string trailing = packed + "x";
  EXPECT_FALSE(InflateZlib(trailing.data(), static_cast<uint32_t>(trailing.size()), 1u << 20, &out));
  const std::string garbage = "not zlib at all";
  EXPECT_FALSE(InflateZlib(garbage.data(), static_cast<uint32_t>(garbage.size()), 1u << 20, &out));
  EXPECT_FALSE(InflateZlib(nullptr, 0, 1u << 20, &out));
}

TEST(WireTest, TheLoginRecordKeepsAtMost259BytesOfTheName) {
  char record[feedhub::kLoginRecordSize];
  feedhub::WriteLoginRecord(record, std::string(300, 'a'), 0x01020304u);
  EXPECT_EQ(std::string(record, 259), std::string(259, 'a'));
  EXPECT_EQ(record[259], '\0');
  EXPECT_EQ(qor_platform::LoadLE32(record + 260), 0x01020304u);
}

// Zero is where the two types differ: a response may have it, an exception may not. Below zero
// both are accepted.
TEST(WireTest, ResponsesOfKindZeroOrBelowAndNegativeKindExceptionsReachCallers) {
  EXPECT_TRUE(feedhub::AnswerKindAccepted(feedhub::kPacketResponse, 0));
  EXPECT_FALSE(feedhub::AnswerKindAccepted(feedhub::kPacketResponse, 7));
  EXPECT_TRUE(feedhub::AnswerKindAccepted(feedhub::kPacketResponse, -1));
  EXPECT_TRUE(feedhub::AnswerKindAccepted(feedhub::kPacketException, -1));
  EXPECT_TRUE(feedhub::AnswerKindAccepted(feedhub::kPacketException, -3));
  EXPECT_FALSE(feedhub::AnswerKindAccepted(feedhub::kPacketException, 0));
}

}  // namespace
