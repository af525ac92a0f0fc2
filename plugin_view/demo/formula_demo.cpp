// formula_demo: two day charts, SH600000 and SZ000001, whose indicators
// MA(5), MACD(12,26,9) and KDJ(9,3,3) the formula data manager runs in the
// calculation centre over the quote-server's bars; prints the last rows of
// every line beside the same values computed plainly from the answer's bars.
// scripts/demo starts the simulator and runs it.
//
//   formula_demo tcp=PORT
//
// The main thread is the UI thread: it owns the command window that runs the
// scheduler's commands and feedhub's callbacks. Exit status 0 when every
// line equals its plain computation within 30 seconds.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/client/feed_hub.h"
#include "core/command/cmd_scheduler.h"
#include "core/object/object_manager.h"
#include "feedhub/api/feedhub_api.h"
#include "formula/runtime/data_center.h"
#include "platform/win/clock.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "plugin_view/demo/demo_chart_internal.h"
#include "script/calc/calculate_center.h"

namespace {

using formula_demo::Bars;
using formula_demo::DemoChart;
using formula_demo::Values;
using qor_chart::IndiceTitle;

// Drives the whole chain from one thread: main creates the window, connects the hub, starts the
// calculation centre, sets up both charts, then pumps messages until AllEqual holds for each of
// them. Pump is what keeps things moving, since commands and callbacks reach their owners only
// when it dispatches them to Proc. Plain serves twice, giving the titles to request and the values
// to compare, so both sides stay in step. Teardown runs from the data managers back to the window.
constexpr win::UINT kCallbackMessage = 1125;
// Each of main's two waits gets this limit on its own: first the hub's root coming up, then the
// lines matching.
constexpr uint32_t kWaitMs = 30000;
// Limits the printout only; AllEqual compares every bar.
constexpr size_t kRowsShown = 3;
const char* const kCodes[] = {"SH600000", "SZ000001"};

// The two message numbers must be the ones main hands out, kCommandMessage to the scheduler's Init
// and kCallbackMessage in the hub's configuration text. Otherwise the message falls through to the
// default procedure and its work is not done.
win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l) {
  if (message == cmd_system::CmdScheduler::kCommandMessage) {
    cmd_system::CmdScheduler::GetInstance()->ExecuteCommand(w, l);
    return 0;
  }
  if (message == kCallbackMessage) {
    qor_core::FeedHubHlp::GetInstance()->TransMsg(w, l);
    return 0;
  }
  return win::DefWindowProc(hwnd, message, w, l);
}

// Runs the UI thread's messages until done() or the time is up.
bool Pump(uint32_t ms, const std::function<bool()>& done) {
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from 0xFFFFFF00
  // to 0x100 is 512 ms.
  const uint32_t start = win::GetTickCount();
  // The condition is tested before the clock, so one that comes true in the last round still
  // counts as success.
  while (!done()) {
    if (win::GetTickCount() - start > ms) return false;
    // The 50 ms limit makes the loop look at done() and the clock again even when no message
    // arrives.
    win::MsgWaitForMultipleObjects(0, nullptr, false, 50, win::QS_ALLINPUT);
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
  }
  return true;
}

// One indicator as the chart asked for it and its lines computed plainly.
struct Expected {
  IndiceTitle title;
  // In the order of the formula's outputs: line k here is compared with line k of the result.
  std::vector<Values> lines;
};

// Also works on empty bars, where every line is empty; main uses that to get the titles before any
// data has come. A new indicator added here is both requested and checked.
std::vector<Expected> Plain(const Bars& b) {
  return {{IndiceTitle("MA", 1, {5}),
           {formula_demo::Ma(b.close, 5), formula_demo::Ma(b.close, 10), formula_demo::Ma(b.close, 20),
            formula_demo::Ma(b.close, 60)}},
          {IndiceTitle("MACD", 3, {12, 26, 9}), formula_demo::Macd(b, 12, 26, 9)},
          {IndiceTitle("KDJ", 3, {9, 3, 3}), formula_demo::Kdj(b, 9, 3, 3)}};
}

// NAN matches only NAN, so a formula must leave the same leading bars undefined. Otherwise the
// tolerance is one millionth of the wanted value, but at least 1e-6: 0.003 for 3000, 1e-6 for 0.5.
bool Near(double got, double want) {
  if (std::isnan(want)) return std::isnan(got);
  return std::fabs(got - want) <= std::max(1e-6, std::fabs(want) * 1e-6);
}

// The formula's line k of the indicator, aligned to the bars (NAN before its
// offset); empty when it has not come.
Values Computed(const qor_chart::QorDataSource& source, const std::string& name, size_t k, size_t bars) {
  auto it = source.indiceResults.find(IndiceTitle(name, -1));
  if (it == source.indiceResults.end() || it->second.lines.size() <= k || it->second.offsets.size() <= k)
    return {};
  const qor_chart::QorSeries& line = it->second.lines[k];
  // A negative offset counts as 0; converted to size_t unclamped, it would become a huge number.
  const size_t offset = static_cast<size_t>(std::max(it->second.offsets[k], 0));
  // Accepts only a line that ends on the last bar. With 120 bars, offset 4 needs 116 values; a
  // result made from fewer bars counts as not yet come, and the caller tries again later.
  if (offset + line.size() != bars) return {};
  Values out(offset, NAN);
  for (const qor_chart::QorFloatData& d : line) out.push_back(d.values[0]);
  return out;
}

// Computes the plain values afresh on every call, because bars may have arrived since the last
// one. It needs the chart's dataman to be set.
bool AllEqual(const DemoChart& chart) {
  const Bars b = chart.dataman->AnswerBars();
  // No bars means no answer yet, which must not pass as equality.
  if (b.close.empty()) return false;
  for (const Expected& e : Plain(b))
    for (size_t k = 0; k < e.lines.size(); ++k) {
      const Values got = Computed(chart.dataman->dataSource, e.title.name, k, b.close.size());
      if (got.empty()) return false;
      // Computed returned exactly one value per bar, so i is in range for the plain line too.
      for (size_t i = 0; i < got.size(); ++i)
        if (!Near(got[i], e.lines[k][i])) return false;
    }
  return true;
}

std::string LineName(const qor_chart::QorDataSource& source, const std::string& name, size_t k) {
  auto desc = source.library.descs.find(name);
  if (desc != source.library.descs.end() && k < desc->second.outputs.size())
    return desc->second.outputs[k].name;
  return name + std::to_string(k + 1);
}

std::string Date(int time) {
  // Shifting the time and then formatting it as UTC gives the UTC+8 date whatever time zone the
  // machine is set to.
  const std::time_t t = static_cast<std::time_t>(time) + 8 * 3600;  // the market's clock
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&t));
  return text;
}

void Print(const std::string& code, const DemoChart& chart) {
  const Bars b = chart.dataman->AnswerBars();
  std::printf("%s: %zu day bars, last close %.2f\n", code.c_str(), b.close.size(),
              b.close.empty() ? 0.0 : b.close.back());
  for (const Expected& e : Plain(b)) {
    std::printf("  %s\n", qor_chart::FormatIndiceTitle(e.title).c_str());
    for (size_t k = 0; k < e.lines.size(); ++k) {
      const Values got = Computed(chart.dataman->dataSource, e.title.name, k, b.close.size());
      const std::string name = LineName(chart.dataman->dataSource, e.title.name, k);
      // The sizes are unsigned, so the comparison must come before the subtraction: 120 bars start
      // at row 117, while 2 bars start at 0 instead of wrapping.
      for (size_t i = b.close.size() > kRowsShown ? b.close.size() - kRowsShown : 0; i < b.close.size();
           ++i) {
        // A line that has not come is empty here; its rows still print, with NAN beside the plain
        // value.
        const double g = i < got.size() ? got[i] : NAN;
        std::printf("    %-5s %s  formula %12.4f  plain %12.4f  %s\n", name.c_str(),
                    Date(b.time[i]).c_str(), g, e.lines[k][i],
                    Near(g, e.lines[k][i]) ? "same" : "DIFFERS");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string port;
  // The last tcp= argument wins, and other arguments are ignored.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "tcp=", 4) == 0) port = argv[i] + 4;
  if (port.empty()) {
    std::fprintf(stderr, "usage: formula_demo tcp=PORT\n");
    return 2;
  }
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &Proc;
  wc.lpszClassName = "formula_demo_cmd_window";
  win::RegisterClass(&wc);
  win::HWND window = win::CreateWindowEx(0, "formula_demo_cmd_window", "default_cmd_window", 0, 0, 0, 0,
                                         0, nullptr, 0, nullptr, nullptr);
  cmd_system::CmdScheduler::GetInstance()->Init(window, cmd_system::CmdScheduler::kCommandMessage);

  // The hub receives the window as a handle id in text, so the window must exist before this
  // string is built.
  const std::string config = "server_address=127.0.0.1&server_port=" + port +
                             "&callback_window=" + std::to_string(qor_platform::HandleIdOf(window)) +
                             "&callback_message=" + std::to_string(kCallbackMessage) + "&enable_cache=0";
  qor_core::FeedHubHlp* hub = qor_core::FeedHubHlp::GetInstance();
  // A successful Init is not enough; the messages must also be pumped until the root reports that
  // it is up.
  if (!hub->Init(config.c_str()) ||
      !Pump(kWaitMs, [hub] { return hub->GetRootState() == DSR_TYPE_ROOT_UP; })) {
    std::fprintf(stderr, "formula_demo: no quote server on port %s\n", port.c_str());
    return 1;
  }
  qor_formula::DataCenter::SetProxy(0);
  qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
  // Has to come before the charts are set up, because the centre refuses tasks until it is
  // running.
  if (!center->Init(nullptr)) {
    std::fprintf(stderr, "formula_demo: the calculation centre did not start\n");
    return 1;
  }

  DemoChart charts[2];
  // Shared by both charts, so they do not draw the same number. The managers hold it by reference
  // and are destroyed before it goes out of scope.
  int seq = 0;
  for (size_t i = 0; i < 2; ++i) {
    const std::string name = "formula_demo_chart_" + std::to_string(i + 1);
    obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &charts[i],
                                                      name.c_str());
    charts[i].dataman = std::make_unique<formula_demo::DemoDataman>();
    qor_chart::QorFormulaDataman& m = *charts[i].dataman;
    // The receiver, period and titles are set before the code is named, so whatever SetObjects
    // starts finds them in place.
    m.SetReceiver(&charts[i], [&seq] { return ++seq; });
    m.dataSource.period = qor_chart::kPeriodDay;
    std::vector<IndiceTitle> titles;
    for (const Expected& e : Plain(Bars())) titles.push_back(e.title);
    m.SetIndices(titles);
    m.SetObjects({kCodes[i]});
  }
  const bool done = Pump(kWaitMs, [&] { return AllEqual(charts[0]) && AllEqual(charts[1]); });
  // Prints after a timeout as well, to show which lines are missing or different.
  for (size_t i = 0; i < 2; ++i) Print(kCodes[i], charts[i]);
  std::printf(done ? "every line equals its plain computation\n"
                   : "formula_demo: lines missing or different\n");

  // The charts live on main's stack, so their nodes must leave the object tree before main
  // returns. The managers go first, while the centre and the hub still exist.
  for (DemoChart& chart : charts) {
    chart.dataman.reset();
    obj_system::ObjectManager::GetInstance()->DelNode(&chart);
  }
  // UnInit may pump this thread's messages while it waits, so the window has to outlive it.
  center->UnInit();
  qor_core::FeedHubHlp::ReleaseInstance();
  FeedHubUninitialize();
  win::DestroyWindow(window);
  return done ? 0 : 1;
}
