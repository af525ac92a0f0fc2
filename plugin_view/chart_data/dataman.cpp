// The chart data manager's requests: the records, sending and cancelling,
// the security and auxiliary requests, the refresh timer, the options and
// the view helpers. The answer parsers are in dataman_parse.cpp,
// dataman_series.cpp and dataman_indice.cpp.
#include "plugin_view/chart_data/dataman.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "base/text/request_value.h"
#include "base/time/calendar.h"
#include "core/client/feed_hub.h"
#include "platform/mfc/win_thread.h"
#include "platform/win/clock.h"
#include "plugin_view/chart/no_case.h"
#include "plugin_view/chart_data/chart_log.h"
#include "plugin_view/chart_data/dataman_requests_internal.h"

namespace qor_chart {

namespace {

constexpr uint32_t kFirstRefreshMs = 200;
constexpr uint32_t kSteadyRefreshMs = 30000;
constexpr uint32_t kRefreshCutoffMs = 180000;  // no refresh once the data is this old
constexpr uint32_t kBusyMs = 8000;             // an unanswered series request keeps the chart busy
// The market's fixed offset from UTC.
constexpr int32_t kMarketZoneSeconds = 28800;

// Atomic, so managers built on different threads still get distinct numbers; the number tells them
// apart in the log.
std::atomic<int32_t> g_next_number{1};

// Selects kinds 100 to 199; with keep, subscriptions (responseTimes -1) are spared. AuxiliaryKind
// does the same for 200 to 299.
bool ObjectKind(const PendingRequest& r, bool keep) {
  return r.kind >= 100 && r.kind <= 199 && !(keep && r.responseTimes == -1);
}
bool AuxiliaryKind(const PendingRequest& r, bool keep) {
  return r.kind >= 200 && r.kind <= 299 && !(keep && r.responseTimes == -1);
}

// Cut before the first "." unless it is the first character (GBK-aware).
std::string CutCode(const std::string& code) {
  const size_t dot = qor_platform::GbkFind(code, '.');
  return dot != std::string::npos && dot > 0 ? code.substr(0, dot) : code;
}

// The hub carries the sequence number itself in the pointer-sized user value. It points at
// nothing, so it stays harmless after the record is gone and must never be dereferenced.
void* User(int32_t seq) { return reinterpret_cast<void*>(static_cast<intptr_t>(seq)); }

}  // namespace

QorDataman::QorDataman() : QorDataman(true) {}

QorDataman::QorDataman(bool loadLibrary)
    : dataSource(loadLibrary), lastDataTick(win::GetTickCount()), number_(g_next_number++) {
  dataSource.ClearData(true);
}

QorDataman::~QorDataman() {
  // Requests go first, then the timer, whose ticks carry this object as their user pointer.
  CancelAll();
  refreshTimer.KillTimer();
}

// ---- records, sending, cancelling -------------------------------------------

void QorDataman::SetReceiver(IQorObject* r, std::function<int32_t()> sequence) {
  receiver = r;
  nextSequence = std::move(sequence);
}

// Appends the record and returns a reference into pending; use it before the next change of
// pending.
PendingRequest& QorDataman::NewRequest(const std::string& code, int kind) {
  QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
  PendingRequest r;
  r.seq = nextSequence();  // an empty source throws: a programming error
  r.kind = kind;
  r.code = code;
  r.sentTick = win::GetTickCount();
  pending.push_back(std::move(r));
  return pending.back();
}

bool QorDataman::Send(const std::string& code, int kind, const std::string& text, bool subscription,
                      PendingRequest** made) {
  // Cleared first, so a caller can tell a refused request by the null pointer.
  if (made) *made = nullptr;
  // An empty text means that a value could not be put into the request; no record is made for it.
  if (text.empty()) {
    QOR_CHART_LOG(kWarning, "<dataman:%d>请求(%d)含不能放进请求的值，不发送", number_, kind);
    return false;
  }
  PendingRequest& r = NewRequest(code, kind);
  // The -1 keeps the record after its answers, since DispatchResponse removes only records with
  // responseTimes 1, and lets the keep flag of the cancel methods spare it.
  if (subscription) r.responseTimes = -1;
  r.requestId = qor_core::FeedHubHlp::GetInstance()->asyncRequestData(receiver, text.c_str(), nullptr,
                                                                        User(r.seq));
  if (made) *made = &r;
  return true;
}

bool QorDataman::CheckValue(const std::string& value, const char* where) const {
  // A refused value is logged by its place and byte count only, never by its content.
  if (qor_base::IsSafeRequestValue(value)) return true;
  QOR_CHART_LOG(kWarning, "<dataman:%d>%s：值含请求保留字符或不是完整的GBK文本，已拒绝(%zu字节)", number_, where,
                value.size());
  return false;
}

void QorDataman::CancelBySeq(int32_t seq) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->seq != seq) continue;
    // The id is copied because erasing destroys the record. The record leaves pending before the
    // hub is told, and an unknown number does nothing.
    const int32_t id = it->requestId;
    pending.erase(it);
    qor_core::FeedHubHlp::GetInstance()->CancelReq(id);
    return;
  }
}

void QorDataman::CancelWhere(bool (*covers)(const PendingRequest&, bool), bool keep) {
  // Ids are collected while erasing and cancelled afterwards, so the hub is called only when
  // pending is consistent and no iterator is in use.
  std::vector<int32_t> ids;
  for (auto it = pending.begin(); it != pending.end();) {
    if (covers(*it, keep)) {
      ids.push_back(it->requestId);
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  for (int32_t id : ids) qor_core::FeedHubHlp::GetInstance()->CancelReq(id);
}

void QorDataman::CancelObjectRequests(bool keep) { CancelWhere(&ObjectKind, keep); }
void QorDataman::CancelAuxiliaryRequests(bool keep) { CancelWhere(&AuxiliaryKind, keep); }

void QorDataman::CancelAll() {
  std::vector<int32_t> ids;
  for (const PendingRequest& r : pending) ids.push_back(r.requestId);
  pending.clear();
  for (int32_t id : ids) qor_core::FeedHubHlp::GetInstance()->CancelReq(id);
}

bool QorDataman::IsIdle() const {
  // Only security information and series requests count as busy, and only until their first answer
  // or for 8000 ms. Sent at tick 4294967290 and asked at tick 10, a request is 16 ms old.
  const uint32_t now = win::GetTickCount();
  for (const PendingRequest& r : pending) {
    const bool series = r.kind == kReqObjInfo || r.kind == kReqMin || r.kind == kReqMinHistory ||
                        r.kind == kReqKline;
    // Unsigned: the difference survives the 49-day wrap of the clock.
    if (series && r.answers == 0 && now - r.sentTick <= kBusyMs) return false;
  }
  return true;
}

// False means no table or no record with this number. True means OnData ran, even if it removed
// the record itself.
bool QorDataman::DispatchResponse(int32_t seq, table_t* table) {
  QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
  if (!table) return false;
  auto it = std::find_if(pending.begin(), pending.end(), [seq](const PendingRequest& r) { return r.seq == seq; });
  if (it == pending.end()) return false;
  const PendingRequest request = *it;  // OnData may add or cancel records, this one included
  OnData(request, table);
  // Looked up again because OnData may have changed pending and made the earlier iterator invalid.
  it = std::find_if(pending.begin(), pending.end(), [seq](const PendingRequest& r) { return r.seq == seq; });
  if (it == pending.end()) return true;
  if (it->responseTimes == 1)
    CancelBySeq(seq);
  else
    it->answers += 1;
  return true;
}

// ---- what the chart shows -----------------------------------------------------

void QorDataman::SetObjects(const std::vector<std::string>& codes) {
  // Every cut code is checked before anything changes, so one refused code leaves objects, data
  // and requests as they were.
  std::vector<std::string> cut;
  for (const std::string& code : codes) {
    cut.push_back(CutCode(code));
    if (!CheckValue(cut.back(), "SetObjects")) return;
  }
  dataSource.SetObjects(codes);
  objects = std::move(cut);
  const int period = dataSource.period;
  // With false, old subscriptions are cancelled too, since they belong to the previous securities.
  RequestObjectData(period, false);
  RequestAuxiliaryData(period, false);
  if (!objects.empty()) OnMainObject(objects.front());
}

void QorDataman::SetIndices(const std::vector<IndiceTitle>& titles) {
  for (const IndiceTitle& t : titles)
    if (!CheckValue(t.name, "SetIndices")) return;
  dataSource.SetIndices(titles);
  indices = titles;
  RequestAuxiliaryData(dataSource.period, false);
}

void QorDataman::SetPeriod(int period) {
  // Set before the requests are made, since ReRequestAll reads the period back from the data
  // source.
  dataSource.period = period;
  ReRequestAll();
}

void QorDataman::ReRequestAll() {
  dataSource.ClearData(true);
  RequestObjectData(dataSource.period, false);
  RequestAuxiliaryData(dataSource.period, false);
}

void QorDataman::SetTrendDays(int n) {
  if (dataSource.period != kPeriodTrend) return;
  // Cut to 1 up to the days the trend holds: with 5 days, 0 becomes 1 and 9 becomes 5. The day
  // count is at least 1 in the trend, so the bounds never cross.
  dataSource.trendDays = std::max(1, std::min(n, dataSource.GetTrendDayCount()));
}

void QorDataman::SetVisibleRange(const int32_t* range) {
  // The pointer must lead to two values, start and count. The range is compared as the data source
  // stored it, after its own cutting, not as requested.
  if (!range) return;
  const int32_t last = dataSource.lastVisibleIndex;
  const int32_t count = dataSource.visibleCount;
  dataSource.SetViewRange(range[0], range[1]);
  const int32_t last2 = dataSource.lastVisibleIndex;
  const int32_t count2 = dataSource.visibleCount;
  if ((last == last2 && count == count2) || localIndices) return;
  // Nothing new when the new range lies inside the old one.
  if (last >= last2 && static_cast<int64_t>(count) - last >= static_cast<int64_t>(count2) - last2) return;
  // Example: old index 100 with 50 bars covers 100 to 51 counted back. A new 90 with 30 covers 90
  // to 61 and returned above; a new 110 with 50 reaches further left and is requested here, with
  // the subscriptions and refresh schedule kept.
  RequestAuxiliaryData(dataSource.period, true);
}

void QorDataman::SetOption(const std::string& name, const std::string& value) {
  // Text that is not a number reads as 0, which switches a yes/no option off.
  const int v = std::atoi(value.c_str());
  ChartOptions& o = dataSource.options;
  if (NoCaseEqual(name, "10%")) {
    o.tenPercent = v != 0;
  } else if (NoCaseEqual(name, "k_split")) {
    o.kSplit = v;
    // The options go into the series requests, so the data held is dropped and requested anew;
    // "10%" and "cross" are only stored.
    ReRequestAll();
  } else if (NoCaseEqual(name, "get_prefix")) {
    o.getPrefix = v != 0;
    if (dataSource.period == kPeriodTrend) ReRequestAll();
  } else if (NoCaseEqual(name, "cross")) {
    o.showCross = v != 0;
  }
}

void QorDataman::SetIndiceTable(const std::string&, table_t*, int) {}
void QorDataman::OnMainObject(const std::string&) {}
void QorDataman::OnSeriesGrown() {}
void QorDataman::OnRawData(const PendingRequest&, table_t*, const std::string&) {}

// ---- the security requests ----------------------------------------------------

int QorDataman::KlineBarCount() const {
  // Gives -1 unless the indicators are local and requestAll is off. Then it is 200 while
  // lastVisibleIndex is 0, else that index, for example 350.
  if (!localIndices || requestAll) return -1;
  return dataSource.lastVisibleIndex == 0 ? 200 : dataSource.lastVisibleIndex;
}

void QorDataman::RequestObjectData(int period, bool keepSubscriptions) {
  CancelObjectRequests(keepSubscriptions);
  const std::vector<std::string> codes = objects;
  for (const std::string& code : codes) RequestObject(code, period, keepSubscriptions);
}

void QorDataman::RequestObject(const std::string& code, int period, bool keepSubscriptions) {
  const ChartOptions& o = dataSource.options;
  if (!blockListLoaded) Send(code, kReqBlockInfo, BlockInfoRequest(), false);
  const std::string info = ObjInfoRequest(code);
  if (Send(code, kReqObjInfo, info, false)) QOR_CHART_LOG(kMessage, "%s", info.c_str());
  if (o.quoteRequests) Send(code, kReqFinance, FinanceRequest(code), false);
  Send(code, kReqMarketInfo, MarketInfoRequest(code), false);
  // The kept quote and series subscriptions are still running; sending them again would double
  // them.
  if (keepSubscriptions) return;
  const RequestTarget target{code, "-1"};
  if (o.quoteRequests) Send(code, kReqDyna, DynaRequest(target), true);
  const bool trend = period == kPeriodTrend;
  const std::string series =
      trend ? MinRequest(target, o) : KlineRequest(target, period, KlineBarCount(), o);
  PendingRequest* made = nullptr;
  Send(code, trend ? kReqMin : kReqKline, series, true, &made);
  // When the series request was refused (made is null) or got a negative id, the history is marked
  // done at once instead of waiting for an answer.
  if (dataSource.options.multiDayTrend && (!made || made->requestId < 0))
    dataSource.options.trendHistoryDone = 1;
  QOR_CHART_LOG(kMessage, "%s", series.c_str());
}

// ---- the auxiliary requests and the refresh timer ----------------------------

void QorDataman::RequestAuxiliaryData(int period, bool refresh) {
  CancelAuxiliaryRequests(refresh);
  const std::string main = MainCode();
  if (main.empty()) return;
  // With local indicators a refresh asks for no indicator data and can only renew the
  // information-mine marks.
  if (!(localIndices && refresh)) {
    const std::vector<IndiceTitle> titles = indices;
    for (const IndiceTitle& title : titles) {
      QueryIndice(title.name);
      RequestIndiceData(period, main, title);
    }
  }
  const ChartOptions& o = dataSource.options;
  if ((period == kPeriodDay || period == kPeriodTrend) && o.quoteRequests && o.infoMine)
    Send(main, kReqInfoMine, InfoMineRequest({main, "1"}), false);
  // A refresh must stop here: the level-2 subscription was kept, and going on would reset
  // refreshCount at each tick, so the schedule would never get past its first 200 ms step.
  if (refresh) return;
  if (period == kPeriodTrend && o.valueWnd) Send(main, kReqL2Min, L2MinRequest({main, "-1"}), true);
  if (!localIndices) {
    refreshCount = 0;
    refreshTimer.KillTimer();
    refreshTimer.SetTimer(mfc::AfxGetMainWnd(), this, &QorDataman::OnRefreshTimer, kFirstRefreshMs);
  }
}

void QorDataman::OnRefreshTimer(void* tick) {
  const auto* t = static_cast<const qor_base::QorTimerTick*>(tick);
  static_cast<QorDataman*>(t->user)->RefreshStep(t->id);
}

void QorDataman::RefreshStep(uint32_t timerId) {
  // A tick from a timer that has since been replaced carries another id and is dropped.
  if (timerId != refreshTimer.GetCurrentTimerID()) return;
  refreshCount += 1;
  if (refreshCount >= 1 && refreshCount <= 4) {
    // After the first tick at 200 ms the waits are 1000, 3000 and 5000 ms for counts 1 to 3, then
    // 30000 ms from count 4 on, where the timer is left running.
    const uint32_t ms = refreshCount == 4 ? kSteadyRefreshMs : (2u * refreshCount - 1) * 1000u;
    refreshTimer.KillTimer();
    refreshTimer.SetTimer(mfc::AfxGetMainWnd(), this, &QorDataman::OnRefreshTimer, ms);
  }
  // From the fifth tick on, old data only skips the request. The timer keeps ticking, so
  // refreshing resumes once lastDataTick is recent again.
  if (refreshCount > 4 && win::GetTickCount() - lastDataTick > kRefreshCutoffMs) return;
  RequestAuxiliaryData(dataSource.period, true);
}

void QorDataman::RequestIndiceData(int period, const std::string& code, const IndiceTitle& title) {
  if (localIndices) return;
  if (!CheckValue(code, "RequestIndiceData") || !CheckValue(title.name, "RequestIndiceData")) return;
  int start = 0;
  int count = 0;
  // Asks for half a screen more on each side. With 100 bars shown from index 300, start is -350
  // and count 200. From index 99, start is -149 and count is cut to 149, so it does not run past
  // the newest bar. The trend keeps 0 and 0.
  if (period != kPeriodTrend) {
    const int v = dataSource.visibleCount;
    const int l = dataSource.lastVisibleIndex;
    start = -(v / 2 + l);
    count = std::min(2 * v, l + v / 2);
  }
  const std::string text =
      IndiceDataRequest({code, "1"}, title, period, IndiceTimePart(start, count), dataSource.options);
  PendingRequest* made = nullptr;
  // NewRequest knows only code and kind, so the title is added to the record here, while the
  // pointer from Send is still fresh.
  if (Send(code, kReqIndiceData, text, false, &made) && made) made->indice = title;
}

void QorDataman::RequestIndices(const std::vector<IndiceTitle>& titles, int start, int period) {
  // Titles are compared position by position, so the same titles in another order count as a
  // change.
  const bool same = titles.size() == indices.size() && start == indexStart &&
                    std::equal(titles.begin(), titles.end(), indices.begin(),
                               [](const IndiceTitle& a, const IndiceTitle& b) { return !IndiceTitleDiffers(a, b); });
  if (same) return;
  for (const IndiceTitle& t : titles)
    if (!CheckValue(t.name, "RequestIndices")) return;
  // Stored only after every name passed; a refused name leaves the previous titles and start in
  // place, and a later call is compared with those.
  indices = titles;
  indexStart = start;
  const std::string main = dataSource.GetMainObj();
  const std::string timePart = IndiceTimePart(start, 1);  // one bar from start
  for (const IndiceTitle& title : titles) {
    QueryIndice(title.name);
    PendingRequest* made = nullptr;
    if (Send(main, kReqIndiceData,
             IndiceDataRequest({main, "1"}, title, period, timePart, dataSource.options), false, &made) &&
        made)
      made->indice = title;
  }
}

void QorDataman::QueryIndice(const std::string& name) {
  if (!CheckValue(name, "QueryIndice")) return;
  // The query concerns an indicator and no security, so its record has an empty code.
  Send(std::string(), kReqIndiceQuery, IndiceQueryRequest(name), false);
}

// ---- view helpers ---------------------------------------------------------------

void QorDataman::FormatBarTime(const BarLabel& label, std::pair<std::string, std::string>& out) const {
  const int period = dataSource.period;
  const char* format = "%Y/%m/%d";
  // A one-day trend needs only the clock; with more days the date is added to tell equal times
  // apart. With the zone shift below, a time of 5400 shows as 09:30.
  if (period == kPeriodTrend)
    format = dataSource.trendDays <= 1 ? "%H:%M" : "%m/%d,%H:%M";
  else if ((period >= kPeriodTick && period <= kPeriod60Min) || period == kPeriodNMinutes)
    format = "%m/%d,%H:%M";
  // Answer times count real seconds since 1970; the market's clock runs at UTC+8.
  out.first = label.time == 0
                  ? "N/A"
                  : qor_base::TimeConvert::FormatGmt(static_cast<int64_t>(label.time) + kMarketZoneSeconds, format);
  out.second = label.text.empty() ? "N/A" : label.text;
}

void QorDataman::UpdateLabelSpace(int nameWidth, int paneWidth) {
  ChartOptions& o = dataSource.options;
  // Reset first, so each early return leaves no space reserved.
  o.labelSpace = 0;
  const int width = paneWidth - 60;
  if (dataSource.period == kPeriodTrend || objects.size() <= 1 || width <= 0) return;
  // The name may cover at most a third of the width, and the pixels are then turned into bars.
  // With pane 660, width is 600; a name of 150 and 120 visible bars give 30 bars, while a name of
  // 400 is cut to 200 and gives 40.
  const float covered = static_cast<float>(std::min(nameWidth, width / 3));
  o.labelSpace = covered * static_cast<float>(dataSource.visibleCount) / static_cast<float>(width);
}

}  // namespace qor_chart
