// Name/value blocks: the dictionaries, the packed layout of each version,
// malformed blocks, round trips over one zlib stream, and zlib failures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/spdy/dictionary_internal.h"
#include "platform/spdy/errors.h"
#include "platform/spdy/name_value_internal.h"
#include "spdy_test_support.h"

namespace {

using spdy::Headers;
using spdy_test::Be16;
using spdy_test::Be32;
using spdy_test::RawBlock;

// Sizes and Adler-32 sums of the dictionaries that npm spdy-transport 3.0.0
// carries (protocol/spdy/dictionary.js), taken from its bytes with zlib.
TEST(SpdyDictionary, MatchesTheOnesSpdyTransportCarries) {
  struct {
    uint16_t version;
    size_t size;
    uLong adler;
  } const cases[] = {{2, 907, 0xdfa251b2}, {3, 1423, 0xe3c6a7c2}};
  for (const auto& c : cases) {
    const std::string_view d = spdy::Dictionary(c.version);
    ASSERT_EQ(d.size(), c.size) << c.version;
    // 1 is the starting value of an Adler-32 sum. A zlib stream names its preset dictionary by
    // this same sum, so a dictionary with another one would not inflate a peer's blocks.
    EXPECT_EQ(adler32(1, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())), c.adler)
        << c.version;
  }
  EXPECT_EQ(spdy::Dictionary(2).back(), '\0') << "version 2's ends with its NUL";
  EXPECT_TRUE(spdy::Dictionary(4).empty());
}

TEST(SpdyNameValue, PacksEachVersionsLayout) {
  const Headers headers = {{":Method", "GET"}, {"accept", "a"}, {"Accept", "b"}, {"x", ""}};
  // Names lower-cased; the two accept values joined by NUL at the first one's place.
  const std::string values2 = std::string("a\0b", 3);
  std::string v2, v3;
  ASSERT_EQ(spdy::PackNameValues(2, headers, &v2), 0);
  ASSERT_EQ(spdy::PackNameValues(3, headers, &v3), 0);
  // The layout is the pair count, then for each pair the name's length, the name, the value's
  // length and the value. Version 2 writes these numbers in 16 bits, version 3 in 32.
  EXPECT_EQ(v2, Be16(3) + Be16(7) + ":method" + Be16(3) + "GET" + Be16(6) + "accept" + Be16(3) + values2 +
                    Be16(1) + "x" + Be16(0));
  EXPECT_EQ(v3, Be32(3) + Be32(7) + ":method" + Be32(3) + "GET" + Be32(6) + "accept" + Be32(3) + values2 +
                    Be32(1) + "x" + Be32(0));

  std::string out;
  EXPECT_EQ(spdy::PackNameValues(3, {{"", "v"}}, &out), spdy::kErrInvalidArgument);
  EXPECT_EQ(spdy::PackNameValues(3, {{std::string("a\0b", 3), "v"}}, &out), spdy::kErrInvalidArgument);
  // Values that would come back otherwise than given.
  EXPECT_EQ(spdy::PackNameValues(3, {{"a", ""}, {"a", "x"}}, &out), spdy::kErrInvalidArgument);
  // Names are compared after lower-casing, so A adds its empty value to a. The result would be x
  // and a trailing NUL, which the reader refuses.
  EXPECT_EQ(spdy::PackNameValues(3, {{"a", "x"}, {"A", ""}}, &out), spdy::kErrInvalidArgument);
  // Split at the NULs this would be x, an empty value and y.
  EXPECT_EQ(spdy::PackNameValues(2, {{"a", std::string("x\0\0y", 4)}}, &out), spdy::kErrInvalidArgument);
  EXPECT_EQ(spdy::PackNameValues(2, {{"a", std::string("x\0", 2)}}, &out), spdy::kErrInvalidArgument);
  EXPECT_EQ(spdy::PackNameValues(2, {{"a", std::string("x\0y", 3)}}, &out), 0)
      << "two values given joined";
  EXPECT_EQ(spdy::PackNameValues(2, {{"big", std::string(65536, 'v')}}, &out),
            spdy::kErrInvalidHeaderBlock);
  EXPECT_EQ(spdy::PackNameValues(2, {{"big", std::string(65535, 'v')}}, &out), 0);
  // Two values that fit alone but not joined.
  EXPECT_EQ(
      spdy::PackNameValues(2, {{"a", std::string(40000, 'v')}, {"a", std::string(40000, 'w')}}, &out),
      spdy::kErrInvalidHeaderBlock);
  // Joined, the values take 40000 + 1 + 40000 = 80001 bytes, over version 2's 65535 but no trouble
  // for version 3's 32-bit lengths.
  EXPECT_EQ(
      spdy::PackNameValues(3, {{"a", std::string(40000, 'v')}, {"a", std::string(40000, 'w')}}, &out), 0);
}

TEST(SpdyNameValue, ReadsBlocksAndSplitsJoinedValues) {
  for (uint16_t v : {2, 3}) {
    Headers out;
    const std::string block = RawBlock(v, {{"a", std::string("1\0002\0003", 5)}, {"b", ""}});
    ASSERT_EQ(
        spdy::UnpackNameValues(v, reinterpret_cast<const uint8_t*>(block.data()), block.size(), &out), 0);
    // The five bytes 1, NUL, 2, NUL, 3 split into three pairs under the same name; a lone empty
    // value stays a pair.
    EXPECT_EQ(out, (Headers{{"a", "1"}, {"a", "2"}, {"a", "3"}, {"b", ""}})) << v;
  }
}

TEST(SpdyNameValue, RefusesMalformedBlocks) {
  struct Case {
    const char* what;
    uint16_t version;
    std::string block;
  };
  // Fourteen bytes: a 4-byte count, then 4 + 1 for the name and 4 + 1 for the value. substr(4)
  // below drops the count to put another in its place.
  const std::string ok3 = RawBlock(3, {{"a", "b"}});
  // In the last case version 2 reads only the first two bytes of ok3 as the count. They are 0, so
  // no pair is expected and the other 12 bytes are refused as left over.
  const Case cases[] = {
      {"empty", 3, ""},
      {"short count", 2, std::string(1, '\0')},
      {"count beyond the bytes", 3, Be32(1000000)},
      {"count of two, one pair", 3, Be32(2) + ok3.substr(4)},
      {"name running past the end", 3, Be32(1) + Be32(50) + "ab"},
      {"value running past the end", 2, Be16(1) + Be16(1) + "a" + Be16(9) + "xy"},
      {"bytes after the last pair", 3, ok3 + "z"},
      {"empty name", 3, RawBlock(3, {{"", "v"}})},
      {"NUL in a name", 2, RawBlock(2, {{std::string("a\0b", 3), "v"}})},
      {"empty value among several", 3, RawBlock(3, {{"a", std::string("x\0\0y", 4)}})},
      {"trailing NUL", 3, RawBlock(3, {{"a", std::string("x\0", 2)}})},
      {"leading NUL", 2, RawBlock(2, {{"a", std::string("\0x", 2)}})},
      {"version 3 lengths read as version 2", 2, ok3},
  };
  for (const Case& c : cases) {
    Headers out;
    // A copy of exactly the block's size, so that the sanitizer sees any overrun.
    std::vector<uint8_t> exact(c.block.begin(), c.block.end());
    // data() of an empty vector may be null, so the empty case must be refused on its size without
    // reading the pointer.
    EXPECT_EQ(spdy::UnpackNameValues(c.version, exact.data(), exact.size(), &out),
              spdy::kErrInvalidHeaderBlock)
        << c.what;
  }
}

// Many blocks through one encoder and one decoder, as a session sends them,
// each also inflated by plain zlib to exactly the packed bytes.
TEST(SpdyNameValue, RoundTripsOverOneStreamInBothVersions) {
  // Repeated names stand next to each other and are in lower case, since the values of a name come
  // back grouped; otherwise the result would not equal the input. The empty set packs to a count
  // of 0.
  const Headers sets[] = {
      {{":method", "POST"}, {":path", "/sock"}, {":version", "HTTP/1.1"}, {":host", "127.0.0.1"}},
      {},
      {{"content-length", "121"},
       {"user-agent", "spdylay/1.1.0"},
       {"set-cookie", "a=1"},
       {"set-cookie", "b=2"}},
      {{"x-binary", std::string("\x01\xff\x80 ok", 6)}, {"empty", ""}},
      {{":status", "200"}, {"big", std::string(70000, 'q')}},
  };
  for (uint16_t v : {2, 3}) {
    spdy::NameValueEncoder enc;
    spdy::NameValueDecoder dec;
    ASSERT_EQ(enc.Init(v), 0);
    ASSERT_EQ(dec.Init(v), 0);
    spdy_test::PeerInflater zlib_inflate(v);
    for (int pass = 0; pass < 3; ++pass) {
      for (const Headers& h : sets) {
        // Skipping before Encode keeps the block out of all three streams, so they stay in step.
        // The size test comes first because the empty set has no h[1].
        if (v == 2 && h.size() == 2 && h[1].name == "big") continue;  // too long for 16-bit lengths
        std::string compressed;
        ASSERT_EQ(enc.Encode(h, &compressed), 0);
        std::string packed;
        ASSERT_EQ(spdy::PackNameValues(v, h, &packed), 0);
        EXPECT_TRUE(zlib_inflate(compressed) == packed) << "version " << v << " pass " << pass;
        Headers back;
        ASSERT_EQ(
            dec.Decode(reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size(), &back), 0);
        EXPECT_TRUE(back == h) << "version " << v << " pass " << pass;
      }
    }
    // A duplicated name comes back as one pair per value, in the given order.
    std::string compressed;
    // A joins a at the first one's place, so the block holds a with 1, NUL, 3 and then b.
    ASSERT_EQ(enc.Encode({{"a", "1"}, {"b", "2"}, {"A", "3"}}, &compressed), 0);
    Headers back;
    ASSERT_EQ(dec.Decode(reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size(), &back),
              0);
    EXPECT_EQ(back, (Headers{{"a", "1"}, {"a", "3"}, {"b", "2"}}));
  }
}

// Blocks compressed by plain zlib with the dictionary, as another framer
// would send them.
TEST(SpdyNameValue, DecodesPlainZlibBlocks) {
  for (uint16_t v : {2, 3}) {
    spdy_test::PeerDeflater deflate_block(v);
    spdy::NameValueDecoder dec;
    ASSERT_EQ(dec.Init(v), 0);
    for (int i = 0; i < 4; ++i) {
      const std::string value = "value-" + std::to_string(i);
      const std::string c = deflate_block(RawBlock(v, {{"host", "example"}, {"n", value}}));
      Headers back;
      ASSERT_EQ(dec.Decode(reinterpret_cast<const uint8_t*>(c.data()), c.size(), &back), 0);
      EXPECT_EQ(back, (Headers{{"host", "example"}, {"n", value}}));
    }
    // A block that inflates but does not read leaves the stream in step.
    const std::string bad = deflate_block(Be16(5));
    Headers back;
    EXPECT_EQ(dec.Decode(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &back),
              spdy::kErrInvalidHeaderBlock);
    const std::string next = deflate_block(RawBlock(v, {{"after", "bad"}}));
    ASSERT_EQ(dec.Decode(reinterpret_cast<const uint8_t*>(next.data()), next.size(), &back), 0);
    EXPECT_EQ(back, (Headers{{"after", "bad"}}));
  }
}

TEST(SpdyNameValue, ZlibFailuresBreakTheDecoderForGood) {
  struct Case {
    const char* what;
    uint16_t version;
    std::string compressed;
    int error;
  };
  // Version 3 data compressed with version 2's dictionary: the stream's header names a dictionary
  // sum that the decoder's own does not match.
  spdy_test::PeerDeflater other_dictionary(3, 2);
  const std::string block = RawBlock(3, {{"a", "b"}});
  // A fresh deflater is used here, as each case meets a new decoder that expects the start of a
  // stream.
  std::string corrupt = spdy_test::PeerDeflater(3)(block);
  corrupt[corrupt.size() / 2] ^= 0x55;
  // Offset 2 is just past zlib's two-byte header, where a stream with a preset dictionary carries
  // that dictionary's sum.
  corrupt.insert(2, "\xff\xff\xff\xff");
  // A block that inflates far past the limit from a few kilobytes.
  std::string bomb_block = Be32(1) + Be32(1) + "a" + Be32(3 << 20) + std::string(3 << 20, 'z');
  // 0x12 0x34 is no zlib header: read as one number it is 4660, and zlib wants a multiple of 31.
  const Case cases[] = {
      {"other version's dictionary", 3, other_dictionary(block), spdy::kErrZlib},
      {"not zlib at all", 2, "\x12\x34\x56\x78garbage", spdy::kErrZlib},
      {"corrupt deflate data", 3, corrupt, spdy::kErrZlib},
      {"inflates past the limit", 3, spdy_test::PeerDeflater(3)(bomb_block), spdy::kErrFrameTooLarge},
  };
  for (const Case& c : cases) {
    spdy::NameValueDecoder dec;
    ASSERT_EQ(dec.Init(c.version), 0);
    Headers out;
    EXPECT_EQ(
        dec.Decode(reinterpret_cast<const uint8_t*>(c.compressed.data()), c.compressed.size(), &out),
        c.error)
        << c.what;
    // A fresh decoder would take this block, as it starts a new stream with the right dictionary.
    // The broken one answers kErrZlib, even where the first error was kErrFrameTooLarge.
    const std::string good = spdy_test::PeerDeflater(c.version)(RawBlock(c.version, {{"a", "b"}}));
    EXPECT_EQ(dec.Decode(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &out),
              spdy::kErrZlib)
        << c.what << ": still broken";
  }
  spdy::NameValueDecoder dec;
  // The versions just outside the two known ones are refused at Init, before any block.
  EXPECT_EQ(dec.Init(4), spdy::kErrUnsupportedVersion);
  spdy::NameValueEncoder enc;
  EXPECT_EQ(enc.Init(1), spdy::kErrUnsupportedVersion);
}

TEST(SpdyNameValue, TakesABlockOfExactlyTheLimit) {
  // Count, name length, the one-byte name and value length: 13 bytes, so the value fills the rest
  // up to the limit.
  const size_t fixed = 4 + 4 + 1 + 4;
  const std::string block = Be32(1) + Be32(1) + "a" + Be32(uint32_t(spdy::kMaxHeaderBlockSize - fixed)) +
                            std::string(spdy::kMaxHeaderBlockSize - fixed, 'z');
  ASSERT_EQ(block.size(), spdy::kMaxHeaderBlockSize);
  const std::string c = spdy_test::PeerDeflater(3)(block);
  spdy::NameValueDecoder dec;
  ASSERT_EQ(dec.Init(3), 0);
  Headers out;
  // The limit counts inflated bytes and is inclusive; the compressed block is far smaller.
  ASSERT_EQ(dec.Decode(reinterpret_cast<const uint8_t*>(c.data()), c.size(), &out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value.size(), spdy::kMaxHeaderBlockSize - fixed);
}

}  // namespace
