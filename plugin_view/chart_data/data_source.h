// QorDataSource: everything one chart shows. The securities on the chart
// (the first is the main one, the others overlays), its indicators, the
// per-security records the answers deliver (object information with the
// trading sessions, market information, finance fields, the latest quote),
// the series of every security, the result lines and drawings of every
// indicator, information-mine marks, the level-2 minute series and the watch
// list; with the chart's indicator library, its options, period, trend days
// and the range of bars shown. Beside the stores it derives what drawing
// needs: the day structure of a time-sharing trend, its reference price,
// tradable shares, view ranges and template listings.
//
// Text-keyed maps ignore letter case (GBK-aware): sh600000 and SH600000 are
// one key. Title-keyed maps use IndiceTitleOrder. Writers (the answer
// parsers) insert into the public maps; lookups never create an entry and
// answer a shared, read-only default for a key without one (GetObjInfo and
// GetMarketInfo first set their default's name to "暂无数据"). References
// returned stay valid until the next change of the data source. An empty
// code means the main security where an operation says so.
//
// Used only on the UI thread; no locks (the shared defaults are equally
// confined to it). Nothing reports an error; exhausted memory throws
// std::bad_alloc.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/array.h"
#include "plugin_view/chart/no_case.h"
#include "plugin_view/chart_data/chart_options.h"
#include "plugin_view/chart_data/chart_records.h"
#include "plugin_view/chart_data/indice_library.h"
#include "plugin_view/chart_data/indice_title.h"
#include "plugin_view/chart_data/series.h"

namespace qor_chart {

using FinanceFields = NoCaseMap<uint32_t>;  // field -> an integer or a float's bits
using IndiceDrawings = std::vector<IndiceDrawing>;
using InfoMineList = std::vector<InfoMineRecord>;

// What GetIndice answers for a title.
struct IndiceParts {
  const IndiceDesc& desc;
  const IndiceDrawings& draws;
  const QorIndiceData& data;
};

class QorDataSource {
 public:
  // Builds the library from the configuration documents.
  QorDataSource();
  // The library read (true) or left empty for a test to fill (false).
  explicit QorDataSource(bool loadLibrary);
  virtual ~QorDataSource() = default;

  // The codes, each cut at its first "." past position 0 ("SH600000.stk" is
  // SH600000); every code's series made empty (created when missing); then
  // ClearData(false).
  void SetObjects(const std::vector<std::string>& codes);
  // The titles; ClearData(false); the titles that joined or left get empty
  // result and drawing entries (created when missing). Entries of titles
  // that left stay, empty.
  void SetIndices(const std::vector<IndiceTitle>& titles);
  // With withObjects every series emptied (keys stay); every indicator's
  // results and drawings emptied (keys stay); the marks cleared. Object and
  // market information, finance, quotes, level-2 series and watch list stay.
  void ClearData(bool withObjects);
  // The shown range from a requested {start, count}: start counted back from
  // the newest bar, both cut to the bars there are; {0, 0} asks for the
  // initial view, as many bars as a screen width holds at 5 pixels a bar
  // after 16 "STD" font heights. At least max(minVisibleBars, 20) are
  // reserved. Nothing happens in the time-sharing trend, without objects or
  // without a line in the main series.
  void SetViewRange(int start, int count);

  void SetObjInfo(const std::string& code, const ObjectInfo& info);
  void SetMarketInfo(const MarketInfo& info, const std::string& key);
  // Under the code cut at its first "." wherever it stands.
  void SetQuote(const std::string& code, const QuoteInfo& quote);
  // firstRow clears all marks first (the first row of an answer).
  void AddInfoMine(const InfoMineRecord& mark, int32_t time, bool firstRow);
  // Moves the sessions of securities whose market's minute base lies before
  // the SH market's one day back, once per record.
  void ShiftNightSessions();

  std::string GetMainObj() const;
  const ObjectInfo& GetObjInfo(const std::string& code) const;
  // By the first two characters of the code.
  const MarketInfo& GetMarketInfo(const std::string& code) const;
  const FinanceFields& GetFinance(const std::string& code) const;
  // The code as given, uncut.
  const QorIndiceData& GetIndiceData(const std::string& code) const;
  const QorIndiceData& FindIndiceData(const IndiceTitle& title) const;
  const IndiceDrawings& GetIndiceDraws(const IndiceTitle& title) const;
  IndiceParts GetIndice(const IndiceTitle& title) const;
  // The marks of the UTC day of the time.
  const InfoMineList& GetDayData(int32_t time) const;

  // Records of line 0 of the main series.
  int GetDataCount() const;
  // Records of the main series' line 0 minus those of the code's.
  int GetAlignOffset(const std::string& code) const;
  int GetMainSessionMinutes() const;
  // In the time-sharing trend: one {trading date, first index} per trading
  // day of the code's line 0; empty in bar periods.
  std::vector<DayStart> GetDayStarts(const std::string& code) const;
  // Trading days of the main trend (1 without data); 0 in bar periods.
  int GetTrendDayCount() const;
  // Minutes from the latest trend day's first record forward to the first
  // session's begin, 0 to 1439; 0 in bar periods and without data.
  int GetTrendMinuteOffset() const;
  // The reference price of the trend scale: the previous day's last price
  // when the trend holds two days or more, else the quote's last close when
  // above 0, else the first record's value; 0 in bar periods and without data.
  float GetLastValue(const std::string& code) const;
  // In the trend, widen the range by the quote's high or low when above 0.
  void ExtendMaxByQuote(float& maximum, const std::string& code) const;
  void ExtendMinByQuote(float& minimum, const std::string& code) const;
  // The level-2 buy and sell volumes of the minute at `time`: false with both
  // 0 when the main market has no level 2 or no record has that time.
  bool GetValueAtTime(int32_t time, int& first, int& second) const;
  // The share count for turnover: "norestrictshare" outside SH and SZ or for
  // type 0, else "bshare" with attr bit 4, else "ashare"; times 10000 over
  // volunit, 0 when volunit is 0 or less.
  float GetTradableShares(const std::string& code) const;

  // The titles of the "*.TPT" (tpt) or "*.TPM" templates under
  // UserData\IndiTemp\ of the module folder: in the main security's
  // market + label folder, the common folder and the market + typename
  // folder, sorted and each once. The number of files found. A label or
  // type name with a path separator or ".." lists nothing from its folder.
  int ListTemplates(mfc::CStringArray& out, const ObjectInfo& info, bool tpt) const;
  // The indicators of the first frequent-indicator group (firstGroup), or of
  // the first whose type is exactly "0". Always 0.
  int ListIndices(mfc::CStringArray& out, bool firstGroup) const;

  int32_t trendDays = 1;
  int32_t lastVisibleIndex = 0;  // the leftmost shown bar, counted back from the newest (0)
  int32_t visibleCount = 0;
  QorIndiceLibrary library;
  ChartOptions options;
  ChartPeriod period = kPeriodNone;
  std::vector<std::string> objects;
  std::vector<IndiceTitle> indices;
  NoCaseMap<ObjectInfo> objectInfos;
  NoCaseMap<FinanceFields> finances;
  NoCaseMap<MarketInfo> marketInfos;  // by two letters
  NoCaseMap<QuoteInfo> quotes;
  NoCaseMap<QorIndiceData> objectSeries;
  std::map<IndiceTitle, QorIndiceData, IndiceTitleOrder> indiceResults;
  std::map<IndiceTitle, IndiceDrawings, IndiceTitleOrder> indiceDraws;
  std::map<int32_t, InfoMineList> infoMines;
  QorIndiceData level2Series;  // one line: buy and sell volume per minute
  std::vector<WatchEntry> watchList;

 private:
  // The code, or the main security for an empty one.
  std::string OrMain(const std::string& code) const;
  // Line 0 of the code's series, null when it has no line.
  const QorSeries* Line0(const std::string& code) const;
};

}  // namespace qor_chart
