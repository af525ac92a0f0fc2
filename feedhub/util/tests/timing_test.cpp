/*
 * Checks the form of the elapsed-time texts and that a restart takes effect only after the time
 * has been read.
 */
#include "feedhub/util/timing_internal.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/win/thread.h"

namespace {

using datamodule_util::BeginTiming;
using datamodule_util::ElapsedText;
using datamodule_util::EndTiming;

const std::regex kForm("^时间:[0-9]+\\.[0-9]{3}ms$");

TEST(Timing, TextsHaveTheirForm) {
  BeginTiming();
  std::string text = EndTiming();
  EXPECT_TRUE(std::regex_match(text, kForm)) << text;
  qor_base::CHighTimer timer;
  EXPECT_TRUE(std::regex_match(std::string(ElapsedText(timer, false)), kForm));
}

TEST(Timing, RestartAnchorsTheTimerAgain) {
  qor_base::CHighTimer timer;
  win::Sleep(30);
  // The copy into a std::string is needed because the next ElapsedText call overwrites the same
  // buffer. The prefix is cut off, and stod stops at "ms".
  double before = std::stod(std::string(ElapsedText(timer, true)).substr(std::string("时间:").size()));
  double after = std::stod(std::string(ElapsedText(timer, false)).substr(std::string("时间:").size()));
  EXPECT_GE(before, 20.0);
  EXPECT_LT(after, before);
}

}  // namespace
