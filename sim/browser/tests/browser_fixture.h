// Runs page descriptions of the test plug-in in this process or through the
// sim-browser program, each test in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scratch_test.h"
#include "sim/browser/browser.h"
#include "sim/browser/page.h"

namespace browser_test {

inline const std::string kPlugin = std::string(QOR_TEST_DIR) + "/libsim_browser_test_plugin.so";
inline const std::string kUnversioned =
    std::string(QOR_TEST_DIR) + "/libsim_browser_test_plugin_unversioned.so";

// Replaces every "@NAME@" of a description text.
inline std::string Fill(std::string text,
                        const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    std::string key = "@" + name + "@";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

inline Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder builder;
  std::string error;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &error)) << error;
  return v;
}

struct PageRun {
  bool started = false;
  Json::Value results;
  Json::Value callbacks;
  std::vector<std::string> reports;
  // Whether some report holds the text.
  bool Reported(const std::string& text) const {
    for (const std::string& r : reports)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  // The result of the call made by step n (from 1).
  Json::Value Call(int step) const {
    for (const Json::Value& c : results["calls"])
      if (c["step"].asInt() == step) return c;
    return Json::Value();
  }
};

class BrowserTest : public qor_test::ScratchTest {
 protected:
  // A description text with @PLUGIN@, @MIME@ and @DIR@ filled in.
  std::string Describe(const std::string& text, const std::string& plugin = kPlugin) const {
    return Fill(text, {{"PLUGIN", plugin}, {"MIME", "application/x-qor-test-plugin"}, {"DIR", dir_}});
  }

  // Runs it in this process; `during` runs after the steps, before the end.
  PageRun RunHere(const std::string& text, const std::function<void(sim_browser::Browser&)>& during = {},
                  const std::string& out = "out") {
    PageRun run;
    sim_browser::PageDescription page;
    std::string error;
    EXPECT_TRUE(sim_browser::ParsePage(text, dir_, &page, &error)) << error;
    sim_browser::Browser browser(std::move(page), Path(out));
    run.started = browser.Start();
    if (run.started) browser.RunSteps();
    if (during) during(browser);
    browser.Finish();
    EXPECT_TRUE(browser.WriteRecords());
    run.results = browser.results();
    run.callbacks = browser.callbacks();
    run.reports = browser.reports();
    return run;
  }

  // Runs a command, giving its exit status and standard output.
  int Command(const std::string& command, std::string* output = nullptr) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    int status = pclose(p);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

}  // namespace browser_test
