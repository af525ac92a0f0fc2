// The ALPN/NPN names and the choice of one version's name from a peer's list.
#include "platform/spdy/protocol_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Converts between version numbers and SPDY names, then picks one name out of a peer's list.
// Versions 1 and 4 give an empty list or name, and "spdy/3.1" and "h2" give version 0, so a name
// must match whole. In a list one length byte stands before each name: \x06 before the six
// characters of "spdy/3".
TEST(SpdyProtocolNames, NamesAndListsOfEachVersion) {
  EXPECT_EQ(spdy::ProtocolName(2), "spdy/2");
  EXPECT_EQ(spdy::ProtocolName(3), "spdy/3");
  EXPECT_TRUE(spdy::ProtocolName(4).empty());
  EXPECT_EQ(spdy::VersionOfProtocol("spdy/3"), 3);
  EXPECT_EQ(spdy::VersionOfProtocol("spdy/2"), 2);
  EXPECT_EQ(spdy::VersionOfProtocol("spdy/3.1"), 0);
  EXPECT_EQ(spdy::VersionOfProtocol("h2"), 0);
  EXPECT_EQ(spdy::ProtocolList(2), std::string("\x06spdy/2"));
  EXPECT_EQ(spdy::ProtocolList(3), std::string("\x06spdy/3"));
  EXPECT_TRUE(spdy::ProtocolList(1).empty());
}

TEST(SpdyProtocolNames, SelectsOnlyTheVersionAskedFor) {
  struct Case {
    const char* what;
    std::string list;
    uint16_t version;
    const char* want;  // null: none
  } const cases[] = {
      {"the only name", "\x06spdy/3", 3, "spdy/3"},
      {"among others", std::string("\x02h2\x08http/1.1\x06spdy/2\x06spdy/3", 27), 2, "spdy/2"},
      {"absent", std::string("\x08http/1.1\x06spdy/3", 16), 2, nullptr},
      {"a longer name that starts with it", "\x08spdy/3.1", 3, nullptr},
      {"a length past the end", "\x09spdy/3", 3, nullptr},
      {"a zero length", std::string("\x00\x06spdy/3", 8), 3, nullptr},
      {"empty", "", 3, nullptr},
      {"an unknown version", "\x06spdy/3", 4, nullptr},
  };
  for (const Case& c : cases) {
    // The vector holds just the list's bytes, with no terminating zero after them. In the empty
    // case the size is 0 and data() may be null.
    const std::vector<uint8_t> list(c.list.begin(), c.list.end());
    const uint8_t* out = nullptr;
    uint8_t n = 0;
    const bool found = spdy::SelectProtocol(c.version, list.data(), list.size(), &out, &n);
    ASSERT_EQ(found, c.want != nullptr) << c.what;
    if (found) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), c.want) << c.what;
      // The name found is a view into the caller's list, so it lasts no longer than that list.
      EXPECT_TRUE(out >= list.data() && out + n <= list.data() + list.size()) << c.what;
    }
  }
}

}  // namespace
