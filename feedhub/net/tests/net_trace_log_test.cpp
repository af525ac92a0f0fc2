/*
 * Tests when NetTraceLog writes, what its lines look like and how it encodes bytes. A test writes
 * netlog.xml into its own module folder, calls Open with a category, traces some packets and reads
 * trace.log back through Lines. The log object is a single shared instance, so each fixture test
 * closes it at the end and the next one opens it afresh.
 */
#include "feedhub/net/net_trace_log_internal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/scratch_test.h"

namespace {

using feedhub::NetTraceLog;

// Each test gets a module folder with "cfg/log/"; the trace goes to
// trace.log in the scratch folder when "netlog.xml" says so.
class NetTraceLogTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    mkdir((dir_ + "/cfg").c_str(), 0700);
    mkdir((dir_ + "/cfg/log").c_str(), 0700);
  }
  void TearDown() override {
    log_->Close();
    unsetenv("QOR_MODULE_DIR");
  }

  // Has to run before Open to have an effect on it. The params text goes in as raw XML, so flags
  // are given as elements.
  void Configure(const std::string& category, const std::string& params) const {
    Write("cfg/log/netlog.xml", "<?xml version=\"1.0\"?>\n<log><load>" + category +
                                    "</load><category name=\"" + category +
                                    "\"><appender>trace</appender><params>" + params +
                                    "</params></category><appender name=\"trace\" type=\"file\" path=\"" +
                                    dir_ + "/trace.log\"/></log>\n");
  }
  // The texts of the trace lines, after their time stamp and level.
  std::vector<std::string> Lines() const {
    std::ifstream in(dir_ + "/trace.log", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = all.str();
    // Only lines ended by CR LF are returned; an unfinished tail is left out. A missing file reads
    // as empty text and gives no lines.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) break;
      std::string line = text.substr(start, end - start);
      // Cuts after the first " - ", three characters long, so a later one in the message itself
      // survives.
      size_t at = line.find(" - ");
      lines.push_back(at == std::string::npos ? line : line.substr(at + 3));
      start = end + 2;
    }
    return lines;
  }

  NetTraceLog* log_ = NetTraceLog::GetInstance();
};

TEST_F(NetTraceLogTest, WithoutAConfigurationOfTheCategoryNothingIsWritten) {
  // The order matters: the first round needs a folder without netlog.xml, and the second writes
  // one that names only another category.
  for (const char* setup : {"none", "other category"}) {
    SCOPED_TRACE(setup);
    if (std::string(setup) != "none") Configure("Elsewhere", "");
    log_->Open("FeedHub");
    EXPECT_FALSE(log_->enabled());
    log_->TraceRequest("127.0.0.1", "quotes.test", 8601, 1, "hello", 5);
    log_->TraceResponse("127.0.0.1", "quotes.test", 8601, 1, 3, "hello", 5, 4);
    EXPECT_TRUE(Lines().empty());
  }
}

TEST_F(NetTraceLogTest, RequestsAndResponsesAreWrittenWithTheirBytesInBase64) {
  Configure("FeedHub", "<enable_received>1</enable_received><redundancy>0</redundancy>");
  log_->Open("FeedHub");
  ASSERT_TRUE(log_->enabled());
  EXPECT_TRUE(log_->enable_received());
  EXPECT_FALSE(log_->redundancy());
  log_->TraceRequest("10.0.0.5", "quotes.test", 8601, 7, "hello", 5);
  log_->TraceRequest("10.0.0.5", "quotes.test", 8601, 8, "", 0);
  // The explicit length is needed because the first byte is NUL and would end a plain string
  // literal at once.
  const std::string payload("\x00\x01\xfe\xff", 4);
  log_->TraceResponse("10.0.0.5", "quotes.test", 8601, 9, 3, payload.data(), 4, 5);
  // Oracle: python3 -c 'import base64; print(base64.b64encode(b"hello"))' and so on.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "request 10.0.0.5 quotes.test:8601 '' 7 aGVsbG8=    ",
                         "request 10.0.0.5 quotes.test:8601 '' 8     ",
                         "response 10.0.0.5 quotes.test:8601 '' 9  3 4 AAH+/w== 5",
                     }));
  log_->Close();
  EXPECT_FALSE(log_->enabled());
  EXPECT_TRUE(log_->enable_received());  // the flags keep their values
  log_->TraceRequest("10.0.0.5", "quotes.test", 8601, 10, "late", 4);
  // Still the three lines from before Close, so the request with id 10 was not written.
  EXPECT_EQ(Lines().size(), 3u);
}

// The trace shows every packet, the login among them, so the shipped file
// leaves it off; its comment holds the category that turns it on.
TEST_F(NetTraceLogTest, TheShippedConfigurationTracesNothingUntilItsCategoryIsPutIn) {
  std::ifstream in(std::string(QOR_SOURCE_DIR) + "/demo/cfg/log/netlog.xml", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // Catches a wrong path early, since a file that cannot be opened also reads as empty text.
  ASSERT_FALSE(text.empty());
  Write("cfg/log/netlog.xml", text);
  log_->Open("FeedHub");
  EXPECT_FALSE(log_->enabled());
  log_->Close();

  // Uncommented, the category in the comment turns the trace on.
  const size_t from = text.find("  <load>FeedHub</load>");
  const size_t to = text.find("     enable_received and redundancy");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The block is copied and erased before the insertion, as from and to are offsets into the
  // unchanged text. The 5 is the length of "<log>", which puts the block directly inside the root
  // element.
  const std::string category = text.substr(from, to - from);
  text.erase(from, to - from);
  text.insert(text.find("<log>") + 5, "\n" + category);
  Write("cfg/log/netlog.xml", text);
  log_->Open("FeedHub");
  EXPECT_TRUE(log_->enabled());
  EXPECT_TRUE(log_->enable_received());
  EXPECT_FALSE(log_->redundancy());
}

// Lengths 0 to 4 cover the three remainders modulo 3, which give no, two or one padding sign. The
// bytes ff fe fd split into the values 63, 63, 59 and 61, giving "//79" and so testing the slash
// too.
TEST(NetTraceBase64, MatchesTheStandardEncodingAtEveryPadding) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
      {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {"\xff\xfe\xfd", "//79"},
  };
  // strlen works here because none of the cases contains a NUL byte.
  for (const auto& c : cases)
    EXPECT_EQ(NetTraceLog::Base64(c.bytes, static_cast<uint32_t>(strlen(c.bytes))), c.text) << c.text;
  const std::string big(3001, 'x');
  // 3001 bytes make 1000 full groups of three and one left over, so 1001 groups of four
  // characters: 4004, with no room for line breaks.
  EXPECT_EQ(NetTraceLog::Base64(big.data(), 3001).size(), 4004u);
}

}  // namespace
