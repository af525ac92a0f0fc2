// Answer tables of the chart data manager: the bytes decoded as a table
// buffer and dispatched as every answer kind, as a first answer and as a
// push, in the time trend and in a bar period, so that every parser and the
// follow-up requests they make meet the same outside table. The proxy is not
// running (every send is refused) and the watch-list notice finds no
// object; what is checked is memory, undefined behaviour and bounded work.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/table/table.h"
#include "core/command/cmd_scheduler.h"
#include "platform/win/window.h"
#include "plugin_view/chart_data/dataman.h"

namespace {

// The command scheduler on this thread, so that the watch-list notice runs
// here at once instead of waiting for a UI thread.
void SchedulerHere() {
  static const bool done = [] {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "ChartAnswersFuzz";
    win::RegisterClass(&wc);
    win::HWND w = win::CreateWindowEx(0, "ChartAnswersFuzz", "", 0, 0, 0, 1, 1, nullptr, 0, nullptr, nullptr);
    return cmd_system::CmdScheduler::GetInstance()->Init(w, cmd_system::CmdScheduler::kCommandMessage);
  }();
  (void)done;
}

const int kKinds[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 201, 202, 203, 204, 150, 299};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  SchedulerHere();
  table_clean_schema_pool();
  table_t* table = table_frombuff(data, static_cast<int>(size));
  if (!table) return 0;
  for (const int period : {qor_chart::kPeriodTrend, qor_chart::kPeriodDay, qor_chart::kPeriodTick}) {
    qor_chart::QorDataman m(false);
    m.SetReceiver(nullptr, [n = 0]() mutable { return ++n; });
    m.dataSource.period = period;
    m.objects = {"SH600000"};
    m.dataSource.objects = m.objects;
    const qor_chart::IndiceTitle title("MA", 1, {5});
    for (const int kind : kKinds) {
      for (const bool first : {true, false}) {
        qor_chart::PendingRequest& r = m.NewRequest("SH600000", kind);
        r.responseTimes = -1;
        r.answers = first ? 0 : 1;
        r.indice = title;
        if (!m.DispatchResponse(r.seq, table)) abort();
      }
    }
    // The formula data manager's push form of the indicator results.
    m.SetIndiceResult(table, false, title);
    m.SetIndiceDraw(table, title);
    for (const auto& [code, series] : m.dataSource.objectSeries)
      for (const auto& line : series.lines)
        if (line.size() > 40u * 1440u + size) abort();  // the grid is bounded
  }
  table_destory(table);
  return 0;
}
