// What the centre's tests share: a client that records its notices, a task
// made of a closure, a capture of the module log, and a look inside the
// centre (calculate_center_internal.h).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/tests/log_capture.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"
#include "script/calc/calculate_center.h"
#include "script/calc/calculate_center_internal.h"
#include "script/calc/module_log.h"

namespace qor_script_test {

// Polls the condition for up to 10 s.
inline bool Eventually(const std::function<bool()>& condition, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

// Records every notice as a line: "CompileBegin", "CompileEnd:1",
// "Output:<text>@<line>,<column>", "Print:<text>", "RunBegin", "RunEnd:0",
// "Release"; with the id and thread of each. It is never deleted by Release.
class RecordingClient : public qor_script::IClient {
 public:
  void Release() override {
    if (on_release_) on_release_();
    Note(0, "Release");
    ++releases_;
    released_.Set();
  }
  void Output(unsigned id, const char* text, int line, int column) override {
    Note(id, "Output:" + std::string(text ? text : "") + "@" + std::to_string(line) + "," +
                 std::to_string(column));
  }
  void CompileBegin(unsigned id, const char*) override { Note(id, "CompileBegin"); }
  void CompileEnd(unsigned id, bool ok) override { Note(id, ok ? "CompileEnd:1" : "CompileEnd:0"); }
  void Print(unsigned id, const char* text) override {
    Note(id, "Print:" + std::string(text ? text : ""));
  }
  void RunBegin(unsigned id) override { Note(id, "RunBegin"); }
  void RunEnd(unsigned id, bool ok) override {
    if (on_run_end_) on_run_end_(id, ok);
    Note(id, ok ? "RunEnd:1" : "RunEnd:0");
    ++run_ends_;
  }

  std::vector<std::string> Notices() {
    std::lock_guard<std::mutex> hold(mutex_);
    return notices_;
  }
  // The ids the notices carried, Release's 0 included.
  std::vector<unsigned> Ids() {
    std::lock_guard<std::mutex> hold(mutex_);
    return ids_;
  }
  std::vector<win::DWORD> Threads() {
    std::lock_guard<std::mutex> hold(mutex_);
    return threads_;
  }
  int Releases() const { return releases_; }
  int RunEnds() const { return run_ends_; }
  bool WaitReleased(win::DWORD ms = 10000) { return released_.Wait(ms) == win::WAIT_OBJECT_0; }
  // Called at the start of RunEnd, on its thread.
  void OnRunEnd(std::function<void(unsigned, bool)> f) { on_run_end_ = std::move(f); }
  // Called at the start of Release, on its thread.
  void OnRelease(std::function<void()> f) { on_release_ = std::move(f); }

 private:
  void Note(unsigned id, std::string notice) {
    std::lock_guard<std::mutex> hold(mutex_);
    notices_.push_back(std::move(notice));
    ids_.push_back(id);
    threads_.push_back(win::GetCurrentThreadId());
  }

  std::mutex mutex_;
  std::vector<std::string> notices_;
  std::vector<unsigned> ids_;
  std::vector<win::DWORD> threads_;
  std::atomic<int> releases_{0};
  std::atomic<int> run_ends_{0};
  win::Event released_{true, false};
  std::function<void(unsigned, bool)> on_run_end_;
  std::function<void()> on_release_;
};

// A task that runs a closure; it counts its destruction.
class FnTask : public qor_calculate::Task {
 public:
  using Fn = std::function<Result(qor_calculate::Task&)>;
  explicit FnTask(Fn fn, std::atomic<int>* destroyed = nullptr)
      : fn_(std::move(fn)), destroyed_(destroyed) {}
  ~FnTask() override {
    if (destroyed_) ++*destroyed_;
  }
  Result Run() override { return fn_(*this); }

 private:
  Fn fn_;
  std::atomic<int>* destroyed_;
};

inline std::unique_ptr<qor_calculate::Task> MakeTask(FnTask::Fn fn,
                                                     std::atomic<int>* destroyed = nullptr) {
  return std::make_unique<FnTask>(std::move(fn), destroyed);
}

// The lines of qor_script's module log while a capture lives. One at a time.
using ScriptLogCapture = qor_core_test::ModuleLogCapture<&qor_script::ModuleLog>;

}  // namespace qor_script_test
