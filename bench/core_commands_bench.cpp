// Commands to the UI thread through the scheduler, against a plain
// win::PostMessage to the same window in the same run. Both are sent from
// one bench thread, run on the thread that owns the window, and record the
// time from before the send to the start of the run.
//   post/*        batches of 1000, then a wait for the last to run: commands
//                 per second.
//   round_trip/*  one at a time, each awaited before the next: the latency
//                 of one command, as counters lat_p50_us and lat_p99_us.
// Ours is CmdInvokeProxy::PostCommand to a registered object's method
// (the scheduler thread orders it and posts message 1025, whose handler looks
// the method up by name); the baseline posts a message whose handler calls the
// same function.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "core/command/cmd_scheduler.h"
#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/object/qor_base_object.h"
#include "platform/win/event.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace {

constexpr int kBatch = 1000;
// Not 1025 (WM_USER + 1), the scheduler's.
constexpr win::UINT kPlainMessage = win::WM_USER + 77;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What every command and every plain message does on the UI thread: note the
// latency, count, and wake the bench thread at the expected count.
class Sink {
 public:
  void Expect(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_ = 0;
    target_ = count;
    done_ = false;
  }
  void Take(int64_t sent_ns) {
    latencies_.push_back(NowNs() - sent_ns);
    if (++seen_ == target_) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      cv_.notify_one();
    }
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
  }
  // Read by the bench thread once the UI thread is idle.
  std::vector<int64_t>& latencies() { return latencies_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  int seen_ = 0;
  int target_ = 0;
  std::vector<int64_t> latencies_;
};

Sink g_sink;

class Target : public obj_system::QorBaseObject {
 public:
  Target() { SetTemplateName("CBenchTarget"); }
  com::HRESULT QueryInterface(com::REFIID, void** out) override {
    if (out) *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override { return nullptr; }
  void Stamp(int count, qor_value::Value* params, qor_value::Value*) {
    if (count > 0) g_sink.Take(params[0].Int());
  }
};

const char kOneInt[] = {static_cast<char>(qor_value::kInt), 0};
const obj_system::Func_Info g_invoke[] = {
    {1, qor_value::kNull, 1, "OnInvoke_Stamp", kOneInt, "sent", "", 0,
     obj_system::kHandler<&Target::Stamp>},
};

const obj_system::Func_Map* Target::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_invoke, 1};
  return &map;
}

win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l) {
  if (message == cmd_system::CmdScheduler::kCommandMessage) {
    cmd_system::CmdScheduler::GetInstance()->ExecuteCommand(w, l);
    return 0;
  }
  if (message == kPlainMessage) {
    g_sink.Take(static_cast<int64_t>(l));
    return 0;
  }
  return win::DefWindowProc(hwnd, message, w, l);
}

// The UI thread with its command window and the scheduler, made once.
struct Ui {
  Ui() {
    win::Event ready(true, false);
    thread.Start([this, &ready] {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = "bench_cmd_window";
      win::RegisterClass(&wc);
      window =
          win::CreateWindowEx(0, "bench_cmd_window", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
      ready.Set();
      win::MSG m;
      while (win::GetMessage(&m, nullptr, 0, 0) > 0) win::DispatchMessage(&m);
      return 0u;
    });
    ready.Wait(win::INFINITE);
    cmd_system::CmdScheduler::GetInstance()->Init(window, cmd_system::CmdScheduler::kCommandMessage);
    obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &target,
                                                      "bench");
  }
  win::Thread thread;
  win::HWND window = nullptr;
  Target target;
};

Ui& TheUi() {
  static Ui* ui = new Ui();  // lives to the end of the process, as a host's UI thread does
  return *ui;
}

bool PostQor(cmd_system::CmdInvokeProxy& proxy, Ui& ui) {
  qor_value::Value sent(NowNs());
  std::vector<qor_value::Value*> params{&sent};
  return proxy.PostCommand(&ui.target, "OnInvoke_Stamp", &params);
}

bool PostPlain(Ui& ui) {
  return win::PostMessage(ui.window, kPlainMessage, 0, static_cast<win::LPARAM>(NowNs())) != 0;
}

void Report(benchmark::State& state, int per_iteration) {
  state.SetItemsProcessed(state.iterations() * per_iteration);
  std::vector<int64_t>& l = g_sink.latencies();
  if (l.empty()) return;
  std::sort(l.begin(), l.end());
  state.counters["lat_p50_us"] = static_cast<double>(l[l.size() / 2]) / 1000.0;
  state.counters["lat_p99_us"] = static_cast<double>(l[l.size() * 99 / 100]) / 1000.0;
  l.clear();
}

template <bool kQor>
void Post(benchmark::State& state) {
  Ui& ui = TheUi();
  cmd_system::CmdInvokeProxy proxy(nullptr);
  g_sink.latencies().clear();
  for (auto _ : state) {
    g_sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      if (!(kQor ? PostQor(proxy, ui) : PostPlain(ui))) state.SkipWithError("the send failed");
    }
    g_sink.Wait();
  }
  if (!kQor) state.SetLabel("wrapper overhead check");
  Report(state, kBatch);
}

template <bool kQor>
void RoundTrip(benchmark::State& state) {
  Ui& ui = TheUi();
  cmd_system::CmdInvokeProxy proxy(nullptr);
  g_sink.latencies().clear();
  for (auto _ : state) {
    g_sink.Expect(1);
    if (!(kQor ? PostQor(proxy, ui) : PostPlain(ui))) state.SkipWithError("the send failed");
    g_sink.Wait();
  }
  if (!kQor) state.SetLabel("wrapper overhead check");
  Report(state, 1);
}

BENCHMARK_TEMPLATE(Post, true)->Name("post/qor")->UseRealTime();
BENCHMARK_TEMPLATE(Post, false)->Name("post/post_message")->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrip, true)->Name("round_trip/qor")->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrip, false)->Name("round_trip/post_message")->UseRealTime();

}  // namespace
