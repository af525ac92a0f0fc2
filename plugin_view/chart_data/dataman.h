// QorDataman: the chart data manager. It turns what a chart shows (its
// securities, its period, its server-side indicators and its options) into
// request strings, sends them through qor_core's data-proxy client in the
// name of its receiver object, keeps every request still expected to answer
// in `pending`, parses each answer into the chart's data source (OnData) and
// re-requests the auxiliary data on a back-off timer. It owns the data source
// by value. The common and formula data managers derive from it and override
// some of its sixteen virtual operations.
//
// Requests: each is a PendingRequest made by NewRequest and sent with
// asyncRequestData(receiver, text, nullptr, seq as the user value); the
// answer comes back on the UI thread to the receiver's IQorPlugin, which
// hands the table and the user value to DispatchResponse. A one-shot request
// is finished by its first answer; a subscription (responseTimes -1) lives
// until a cancel that covers its kind. A request the proxy refuses stays
// pending with its negative id until such a cancel.
//
// Values from outside (codes from layouts, page script, answers; indicator
// names) pass qor_base::IsSafeRequestValue before they enter a template; a
// refused value sends nothing and changes nothing, with one line in the
// chart log. Templates are filled in one pass, so a placeholder inside a
// value is never expanded.
//
// Times: request ages and the refresh cut-off read the platform's tick clock
// (tests offset and scale it); the refresh timer ticks on the current
// thread's main window.
//
// Threads: everything runs on the UI thread (the thread that runs feedhub's
// callbacks and the timer); nothing is locked. Tables handed in stay the
// caller's. Building a request without a sequence source throws
// std::bad_function_call (a programming error).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime/qor_timer.h"
#include "base/table/table.h"
#include "core/object/qor_object.h"
#include "platform/debug/thread_checker.h"
#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/indice_title.h"

namespace qor_chart {

// Kinds 100 to 199 are the security data, 200 to 299 the auxiliary data;
// the two ranges are cancelled separately.
enum RequestKind : int32_t {
  kReqObjInfo = 101,
  kReqFinance = 102,
  kReqMarketInfo = 103,
  kReqDyna = 104,         // subscription
  kReqMin = 105,          // subscription
  kReqMinHistory = 106,
  kReqKline = 107,        // subscription: bars or trades
  kReqBlockInfo = 108,
  kReqLiveMinute = 109,   // subscription; parsed by derived managers only
  kReqIndiceQuery = 201,
  kReqIndiceData = 202,
  kReqInfoMine = 203,
  kReqL2Min = 204,        // subscription
};

struct PendingRequest {
  int32_t seq = 0;             // from nextSequence: DispatchResponse finds the record by it
  int32_t requestId = -1;      // the proxy's id; -1 until sent, negative when refused
  int32_t responseTimes = 1;   // 1 one-shot, -1 subscription
  int32_t answers = 0;         // answers received (counted for subscriptions)
  int32_t kind = 0;
  std::string code;            // the security (empty for kind 201)
  IndiceTitle indice;          // kind 202: the indicator instance asked for
  uint32_t sentTick = 0;       // tick clock at creation
  int32_t did = 0;             // set by derived managers only
  std::string tag;             // set by derived managers only
  std::string requestText;     // set by derived managers only
};

// The value most templates are filled from.
struct RequestTarget {
  std::string code;
  std::string responseTimes;  // decimal text
};

// A time with a value text, as FormatBarTime shows them.
struct BarLabel {
  int32_t time = 0;
  std::string text;
};

class QorDataman {
 public:
  QorDataman();
  // With loadLibrary false the data source's indicator library starts empty.
  explicit QorDataman(bool loadLibrary);
  // Cancels every pending request and stops the timer.
  virtual ~QorDataman();
  QorDataman(const QorDataman&) = delete;
  QorDataman& operator=(const QorDataman&) = delete;

  // Slot 1: the data source's titles and `indices`, then the auxiliary data.
  // A list with a name that fails the request-value check changes nothing.
  virtual void SetIndices(const std::vector<IndiceTitle>& titles);
  // Slot 2: range[0] the start counted back from the newest bar, range[1]
  // the count; re-requests the auxiliary data when the view reaches data
  // not yet asked for.
  virtual void SetVisibleRange(const int32_t* range);
  // Slot 3: in the time trend only, the days shown: min(n, the days there
  // are), at least 1.
  virtual void SetTrendDays(int n);
  // Slot 4: cancels the security requests (but the subscriptions when
  // keepSubscriptions) and requests every security again.
  virtual void RequestObjectData(int period, bool keepSubscriptions);
  // Slot 5: cancels the auxiliary requests (but the subscriptions when
  // refresh) and requests the indicators, information mine and level-2
  // minutes; a full request (refresh false) restarts the refresh timer.
  virtual void RequestAuxiliaryData(int period, bool refresh);
  // Slot 6: nothing here (the formula data manager's results).
  virtual void SetIndiceTable(const std::string& title, table_t* table, int taskId);
  // Slot 7: the data of one server-side indicator for the code (kind 202).
  virtual void RequestIndiceData(int period, const std::string& code, const IndiceTitle& title);
  // Slot 8: the securities, main first, each cut at its first "." past
  // position 0; then everything is requested. A list with a code that fails
  // the request-value check changes nothing and sends nothing.
  virtual void SetObjects(const std::vector<std::string>& codes);
  // Slot 9: the period; the series are emptied and everything requested.
  virtual void SetPeriod(int period);
  // Slot 10: "10%", "k_split", "get_prefix", "cross" (names without case,
  // values decimal); other names are ignored.
  virtual void SetOption(const std::string& name, const std::string& value);
  // Slots 11 to 13: hooks that do nothing here. OnMainObject after
  // SetObjects with the main code; OnSeriesGrown after a push added records
  // to the main security's series; OnRawData for every row of min, minute
  // history, K-line and live-minute answers, with the row's nested table
  // (may be null) and code (may be empty).
  virtual void OnMainObject(const std::string& code);
  virtual void OnSeriesGrown();
  virtual void OnRawData(const PendingRequest& request, table_t* table, const std::string& code);
  // Slot 14: parses an answer by the request's kind (dataman_parse.cpp).
  // `request` is a copy of the record: this may add or cancel records, the
  // answered one included.
  virtual void OnData(const PendingRequest& request, table_t* table);
  // Slot 15: the description of an indicator (kind 201, one-shot).
  virtual void QueryIndice(const std::string& name);

  // The object the requests are sent for and the source of sequence
  // numbers; before the first request.
  void SetReceiver(IQorObject* receiver, std::function<int32_t()> nextSequence);
  // A new record at the end of `pending`: seq from nextSequence, the kind
  // and the code, one-shot, stamped now. The reference stays valid until the
  // record is cancelled or finished.
  PendingRequest& NewRequest(const std::string& code, int kind);
  // False while a request of kind 101, 105, 106 or 107 made at most 8000 ms
  // ago has no answer yet.
  bool IsIdle() const;
  // The answer of the request with that seq: parsed, then the record is
  // finished (one-shot) or counted (subscription). False, with nothing
  // changed, for a null table or an unknown seq.
  bool DispatchResponse(int32_t seq, table_t* table);
  // The indicator-section panel's indicators: unless the same titles and
  // start as last time, each is queried and its data asked from `start`,
  // one bar, for the main security (also with localIndices).
  void RequestIndices(const std::vector<IndiceTitle>& titles, int start, int period);
  // {time text, value text} by the period: "%H:%M" in a one-day trend,
  // "%m/%d,%H:%M" in a longer trend and the minute periods, else
  // "%Y/%m/%d"; in the market's time (UTC+8). "N/A" for a time of 0 and for
  // an empty text.
  void FormatBarTime(const BarLabel& label, std::pair<std::string, std::string>& out) const;
  // The share of the visible bars that the security-name label covers, for
  // overlays in bar periods; 0 otherwise.
  void UpdateLabelSpace(int nameWidth, int paneWidth);

  void CancelAll();
  // Nothing for an unknown seq.
  void CancelBySeq(int32_t seq);
  // Kinds 100 to 199, respectively 200 to 299; with keepSubscriptions the
  // records of responseTimes -1 stay.
  void CancelObjectRequests(bool keepSubscriptions);
  void CancelAuxiliaryRequests(bool keepSubscriptions);

  // The series parsers (dataman_series.cpp): today's minutes, previous days'
  // minutes, bars or trades, level-2 minute volumes. `clear` for the first
  // answer of a request.
  void ParseMin(const std::string& code, table_t* table, bool clear);
  void ParseMinHistory(const std::string& code, table_t* table);
  void ParseKline(const std::string& code, table_t* table, bool clear);
  void ParseL2Min(table_t* table, bool clear);
  // The nested tables of kinds 102 and 201 (dataman_parse.cpp).
  void ParseFinance(const std::string& code, table_t* table);
  void ParseIndiceOutputs(const std::string& name, table_t* table);
  // Indicator results and drawings (dataman_indice.cpp); kind 202 replaces,
  // the formula data manager also appends.
  void SetIndiceResult(table_t* table, bool replace, const IndiceTitle& title);
  void SetIndiceDraw(table_t* table, const IndiceTitle& title);

  // The number that names this manager in log lines.
  int32_t Number() const { return number_; }

  QorDataSource dataSource;
  IQorObject* receiver = nullptr;  // not owned
  std::vector<std::string> objects;
  std::vector<IndiceTitle> indices;
  int32_t indexStart = -1;
  int32_t blockListLoaded = 0;
  qor_base::QorTimer refreshTimer;
  int32_t refreshCount = 0;
  uint32_t lastDataTick = 0;  // tick of the last minute or K-line answer
  std::function<int32_t()> nextSequence;
  std::list<PendingRequest> pending;  // oldest first
  bool localIndices = false;          // the formula data manager computes indicators itself
  bool requestAll = false;            // one shot: the whole K-line history

 protected:
  // Sends the text for a new record; false (nothing made or sent) for an
  // empty text, which the builders give for a refused value.
  bool Send(const std::string& code, int kind, const std::string& text, bool subscription,
            PendingRequest** made = nullptr);
  // The value check at an entry point: false with a log line naming `where`.
  bool CheckValue(const std::string& value, const char* where) const;
  // The K-line bar count: -1 for the whole history.
  int KlineBarCount() const;
  std::string MainCode() const { return objects.empty() ? std::string() : objects.front(); }

  qor_platform::ThreadChecker thread_;

 private:
  void RequestObject(const std::string& code, int period, bool keepSubscriptions);
  void ReRequestAll();
  void CancelWhere(bool (*covers)(const PendingRequest&, bool), bool keep);
  static void OnRefreshTimer(void* tick);
  void RefreshStep(uint32_t timerId);

  int32_t number_;
};

}  // namespace qor_chart
