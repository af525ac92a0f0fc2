// Test support: collects the lines feedhub writes while it lives, with every
// level on. The appender stays attached to feedhub's logger (each test runs
// in a process of its own); it stops collecting when the capture ends.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/log/qor_log.h"
#include "feedhub/module/feedhub_log_internal.h"

namespace feedhub_test {

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()) {
    feedhub::FeedHubLogger().GetCategoryIns("capture")->AttachAppender(new Appender(sink_));
    feedhub::SetLogMaskForTest(15);
  }
  ~LogCapture() {
    feedhub::SetLogMaskForTest(feedhub::kDefaultLogMask);
    std::lock_guard<std::mutex> hold(sink_->lock);
    sink_->on = false;
  }

  // The lines so far, each without its time prefix and "\r\n".
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> hold(sink_->lock);
    return sink_->lines;
  }
  bool Has(const std::string& part) const {
    for (const std::string& line : Lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  struct Sink {
    std::mutex lock;
    bool on = true;
    std::vector<std::string> lines;
  };
  class Appender : public qor_base::Appender {
   public:
    explicit Appender(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {
      SetLevel(0);
      SetAboveLevel(true);
    }
    void Close() override {}
    void AppendW(const char16_t*) override {}
    void AppendA(const char*) override {}
    void AppendBin(const unsigned char* data, unsigned long len) override {
      std::string line(reinterpret_cast<const char*>(data), len);
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
      if (line.size() >= 20) line = line.substr(20);
      std::lock_guard<std::mutex> hold(sink_->lock);
      if (sink_->on) sink_->lines.push_back(line);
    }

   private:
    std::shared_ptr<Sink> sink_;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace feedhub_test
