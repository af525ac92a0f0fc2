/*
 * Holds the data of one chart: its securities and indicators, their series and results, and the
 * descriptive records of securities and markets. Parsers fill it through the setters, and views
 * read it through getters that return references. A lookup that finds nothing returns a shared
 * default or empty object, so readers need no null check. Changing the securities or the
 * indicators empties the computed results but keeps their map entries. SetObjects and SetQuote cut
 * codes at the dot, while most getters look up the code exactly as given.
 */
#include "plugin_view/chart_data/data_source.h"

#include <algorithm>

#include "base/time/calendar.h"
#include "platform/gdi/gdi_types.h"
#include "platform/mfc/gdi_object.h"
#include "platform/text/dbcs.h"
#include "platform/win/system_metrics.h"
#include "plugin_view/chart_data/trading_session.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_chart {

namespace {

constexpr char kNoData[] = "暂无数据";

// The shared defaults: made on first use, alive until the module unloads,
// read-only but for the name of the two information records.
ObjectInfo& DefaultObjectInfo() {
  // Not const, because GetObjInfo writes the name into it before handing it out.
  static ObjectInfo info;
  return info;
}
MarketInfo& DefaultMarketInfo() {
  static MarketInfo info;
  return info;
}
template <class T>
const T& Empty() {
  // One static object for each type T, so the returned reference stays valid after the call.
  static const T value;
  return value;
}
// A second empty set, for indicator results.
const QorIndiceData& EmptyResults() {
  static const QorIndiceData data;
  return data;
}

// Cut at the first "." (GBK-aware) when it lies at or past `from`.
std::string CutAtDot(const std::string& code, size_t from) {
  // With `from` 1 a leading dot protects the code: ".X" stays whole, while 0 cuts it to an empty
  // string. "600000.SH" becomes "600000" either way.
  const size_t dot = qor_platform::GbkFind(code, '.');
  return dot != std::string::npos && dot >= from ? code.substr(0, dot) : code;
}

// The height of the style's "STD" font, 16 without one.
int StdFontHeight() {
  const mfc::CFont* font = qor_skin::QorStyleMgr::GetInstance()->GetFont("STD");
  gdi::LOGFONT lf{};
  if (!font || !font->GetLogFont(&lf)) return 16;
  // GDI gives a negative height for the character height and a positive one for the cell height;
  // only the size counts here, so -12 gives 12.
  return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

}  // namespace

QorDataSource::QorDataSource() : QorDataSource(true) {}

QorDataSource::QorDataSource(bool loadLibrary) : library(loadLibrary) { level2Series.SetLineCount(1); }

std::string QorDataSource::OrMain(const std::string& code) const {
  return code.empty() ? GetMainObj() : code;
}

// The pointer leads into objectSeries and is null for an unknown code or a series without lines;
// it must not be kept across changes to that series.
const QorSeries* QorDataSource::Line0(const std::string& code) const {
  auto it = objectSeries.find(code);
  return it != objectSeries.end() && !it->second.lines.empty() ? &it->second.lines[0] : nullptr;
}

void QorDataSource::SetObjects(const std::vector<std::string>& codes) {
  // The caller may pass the member list itself, which then needs no copy.
  if (&codes != &objects) objects = codes;
  for (std::string& code : objects) code = CutAtDot(code, 1);
  // Each listed code gets an entry, emptied if it already existed. Codes no longer listed keep
  // their series, since ClearData(false) leaves objectSeries alone.
  for (const std::string& code : objects) objectSeries[code].Empty();
  ClearData(false);
}

void QorDataSource::SetIndices(const std::vector<IndiceTitle>& titles) {
  // The old list is copied first because `titles` may be the member itself and the assignment
  // replaces it.
  const std::vector<IndiceTitle> old = indices;
  if (&titles != &indices) indices = titles;
  ClearData(false);
  auto holds = [](const std::vector<IndiceTitle>& list, const IndiceTitle& t) {
    return std::any_of(list.begin(), list.end(),
                       [&t](const IndiceTitle& x) { return !IndiceTitleDiffers(x, t); });
  };
  // Titles in only one of the two lists: going from {A, B} to {B, C} collects C, then A. B needs
  // no step of its own, as ClearData has already emptied its results.
  std::vector<IndiceTitle> changed;
  for (const IndiceTitle& t : indices)
    if (!holds(old, t) && !holds(changed, t)) changed.push_back(t);
  for (const IndiceTitle& t : old)
    if (!holds(indices, t) && !holds(changed, t)) changed.push_back(t);
  for (const IndiceTitle& t : changed) {
    indiceResults[t].Empty();
    indiceDraws[t].clear();
  }
}

// Results and drawings are emptied in place, so their keys remain; the information marks are
// dropped together with their keys.
void QorDataSource::ClearData(bool withObjects) {
  if (withObjects)
    for (auto& entry : objectSeries) entry.second.Empty();
  for (auto& entry : indiceResults) entry.second.Empty();
  for (auto& entry : indiceDraws) entry.second.clear();
  infoMines.clear();
}

// Despite its name, `start` is the index of the last visible bar, and the range extends back from
// it. Both values 0 ask for the default range.
void QorDataSource::SetViewRange(int start, int count) {
  if (objects.empty() || period == kPeriodTrend) return;
  const QorSeries* line = Line0(objects.front());
  if (!line) return;
  lastVisibleIndex = 0;
  visibleCount = 0;
  const int n = static_cast<int>(line->size());
  if (n > 0 && (start != 0 || count != 0)) {
    lastVisibleIndex = std::clamp(start, 0, n - 1);
    // No more bars can be shown than lie at or before the last one: with 100 bars, start 30 and
    // count 50 give 31, while start 120 is clamped to 99 and gives 50.
    visibleCount = std::min(lastVisibleIndex + 1, count);
  } else if (n > 0) {
    // The default range begins at the first bar, with 5 pixels per bar after a margin of 16 font
    // heights. A width of 1920 and a height of 16 give (1920 - 256) / 5 = 332 bars, or all of them
    // when there are fewer.
    const int h = StdFontHeight();
    const int width = win::GetSystemMetrics(win::SM_CXSCREEN);
    // At least one bar, however narrow the screen.
    const int b = std::clamp((width - 16 * h) / 5, 1, n);
    lastVisibleIndex = b - 1;
    visibleCount = b;
  }
  // The minimum applies even to an empty or short series, so visibleCount can exceed the number of
  // bars: 5 bars still give 20.
  visibleCount = std::max(visibleCount, std::max(options.minVisibleBars, 20));
}

void QorDataSource::SetObjInfo(const std::string& code, const ObjectInfo& info) {
  objectInfos[code] = info;
}

// GetMarketInfo looks up the first two characters of its argument, so the key must be those two
// characters to be found.
void QorDataSource::SetMarketInfo(const MarketInfo& info, const std::string& key) {
  marketInfos[key] = info;
}

void QorDataSource::SetQuote(const std::string& code, const QuoteInfo& quote) {
  quotes[CutAtDot(code, 0)] = quote;
}

void QorDataSource::AddInfoMine(const InfoMineRecord& mark, int32_t time, bool firstRow) {
  // The first row of an answer discards the marks of all days, so rows must arrive with the first
  // one flagged and the rest not.
  if (firstRow) infoMines.clear();
  infoMines[time].push_back(mark);
}

void QorDataSource::ShiftNightSessions() {
  // Without a record for "SH" the reference is the default 0, and the test below then skips every
  // security.
  const int32_t ref = GetMarketInfo("SH").minbasetime;
  for (auto& entry : objectInfos) {
    ObjectInfo& info = entry.second;
    const int32_t base = GetMarketInfo(info.market).minbasetime;
    if (base <= 0 || base >= ref || info.open_close_num <= 0 || info.sessionsShifted) continue;
    // The flag keeps a second call from moving the same record another day. A record replaced
    // through SetObjInfo brings its own flag and can be moved again.
    info.sessionsShifted = true;
    // Begins and ends both move back by 86400 seconds: a session starting at 21:00, 75600, becomes
    // -10800, on the previous calendar day.
    for (int i = 0, n = 2 * SessionCount(info); i < n; ++i) info.open_close_time[i] -= 86400;
  }
}

std::string QorDataSource::GetMainObj() const {
  return objects.empty() ? std::string() : objects.front();
}

const ObjectInfo& QorDataSource::GetObjInfo(const std::string& code) const {
  auto it = objectInfos.find(code);
  if (it != objectInfos.end()) return it->second;
  // The name is set again on each miss, as the shared record can be modified; the other fields
  // supply usable defaults such as two sessions and two price digits.
  DefaultObjectInfo().name = kNoData;
  return DefaultObjectInfo();
}

const MarketInfo& QorDataSource::GetMarketInfo(const std::string& code) const {
  // Accepts a full security code as well as a bare market code, since only the first two
  // characters count; a shorter or empty text is used whole.
  auto it = marketInfos.find(code.substr(0, 2));
  if (it != marketInfos.end()) return it->second;
  DefaultMarketInfo().name = kNoData;
  return DefaultMarketInfo();
}

const FinanceFields& QorDataSource::GetFinance(const std::string& code) const {
  auto it = finances.find(code);
  return it != finances.end() ? it->second : Empty<FinanceFields>();
}

const QorIndiceData& QorDataSource::GetIndiceData(const std::string& code) const {
  auto it = objectSeries.find(code);
  return it != objectSeries.end() ? it->second : Empty<QorIndiceData>();
}

const QorIndiceData& QorDataSource::FindIndiceData(const IndiceTitle& title) const {
  auto it = indiceResults.find(title);
  return it != indiceResults.end() ? it->second : EmptyResults();
}

const IndiceDrawings& QorDataSource::GetIndiceDraws(const IndiceTitle& title) const {
  auto it = indiceDraws.find(title);
  return it != indiceDraws.end() ? it->second : Empty<IndiceDrawings>();
}

IndiceParts QorDataSource::GetIndice(const IndiceTitle& title) const {
  // The three lookups are independent, so a described indicator without results yet comes with
  // empty drawings and an empty result.
  return IndiceParts{library.FindIndice(title.name), GetIndiceDraws(title), FindIndiceData(title)};
}

const InfoMineList& QorDataSource::GetDayData(int32_t time) const {
  // The time is first reduced by TodayTime, whereas AddInfoMine stores under the time it is given;
  // marks are found only if they were added under that reduced value.
  auto it = infoMines.find(qor_base::TimeConvert::TodayTime(time));
  return it != infoMines.end() ? it->second : Empty<InfoMineList>();
}

}  // namespace qor_chart
