/*
 * Turns a code, a period and the chart options into the text of a server request, without sending
 * anything or keeping state. Each builder picks a template, pairs its placeholders with values and
 * passes both to FillTemplate, which checks the values and fills the text in one pass. A value
 * that fails the check makes the whole result empty, and the data manager's Send takes an empty
 * text as a refusal. Placeholder numbers have a meaning only within one template, so a template
 * and its builder must be changed together.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/text/request_value.h"
#include "platform/text/dbcs.h"
#include "plugin_view/chart/period_name.h"
#include "plugin_view/chart_data/dataman_requests_internal.h"

namespace qor_chart {

namespace {

// {4} stands twice on purpose: the window starts as many bars back as it is long, so 400 gives
// "start=-400&count=400", the newest 400 bars.
constexpr char kKline[] =
    "service=quote&type=kline&k_period={0}&k_split={1}&where=obj={2}&start=-{4}&count={4}"
    "&response_times={3}&response_mode=0";
// Has neither start nor count, which asks for the whole history.
constexpr char kKlineAll[] =
    "service=quote&type=kline&k_period={0}&k_split={1}&where=obj={2}&response_times={3}&response_mode=0";
// The bar template with "kline&k_period={0}&k_split={1}" as "tick".
constexpr char kTick[] =
    "service=quote&type=tick&where=obj={2}&start=-{4}&count={4}&response_times={3}&response_mode=0";
constexpr char kTickAll[] = "service=quote&type=tick&where=obj={2}&response_times={3}&response_mode=0";
// {0} is the prefix switch here and the code is {1}, unlike in the bar templates, where the code
// is {2}.
constexpr char kMin[] =
    "service=quote&type=min&get_prefix={0}&where=obj={1}&response_times={2}&response_mode=0";
constexpr char kObjInfo[] = "service=objinfo&type=base&where=obj={0}";
constexpr char kFinance[] = "service=finance&type=basic_finance&where=obj={0}";
// SH is asked for along with the security's own market: a code starting with "SZ" gives
// "market=SZ,SH".
constexpr char kMarketInfo[] = "service=marketinfo&type=base&where=market={0},SH";
constexpr char kDyna[] =
    "service=quote&type=dyna&where=obj={0}&field=obj,lastclose,advstop,decstop,open,high,low,new,"
    "settleprice&response_times={1}&response_mode=0";
constexpr char kIndiceQuery[] = "service=indicator&type=query&where=name={0};type=ind";
// {time} follows {7} with no separator, so its text has to bring its own "&" or be empty.
constexpr char kIndiceData[] =
    "service=indicator&type=ind&title={0}&parameter={1}&where=obj={2}&k_period={3}&k_split={4}"
    "&get_prefix={5}&response_times={6}&cache_timeout={7}{time}";
constexpr char kInfoMine[] = "service=infomine&type={0}&where=obj={1}&response_times={2}&response_mode=0";
// The local watch list "自选股1", in the module's narrow code page.
constexpr char kBlockInfo[] =
    "service=blockinfo&type=leaf&source=local&block=自选股1&response_times=1&response_mode=0"
    "&cache_timeout=0";
constexpr char kL2Min[] = "service=quote&type=l2min&where=obj={1}&response_times={2}&response_mode=0";
// The response count is fixed at -1, so the record sent with this text must be a subscription.
constexpr char kLiveMinute[] =
    "service=quote&type=kline&k_period=1m&get_prefix=1&where=obj={objname};time>={time}"
    "&response_times=-1&response_mode=0";

std::string Decimal(int64_t v) { return std::to_string(v); }

std::string Formatted(const char* format, int32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

std::string FillTemplate(std::string_view text, const std::vector<TemplateValue>& values) {
  // All values are checked before any text is built, including those whose placeholder the
  // template does not use. Only values marked `own`, built by this module, skip the check.
  for (const TemplateValue& v : values)
    if (!v.own && !qor_base::IsSafeRequestValue(v.text)) return std::string();
  std::string out;
  out.reserve(text.size() + 32);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      // A "{" that starts none of the given keys is copied like any other character.
      const auto hit = std::find_if(values.begin(), values.end(), [&](const TemplateValue& v) {
        return text.compare(i, v.key.size(), v.key) == 0;
      });
      if (hit != values.end()) {
        out += hit->text;
        i += hit->key.size();
        continue;
      }
    }
    // A double-byte character is copied whole: in GBK its second byte can be 0x7B, the code of
    // "{", and would otherwise be taken for the start of a placeholder.
    const size_t n = qor_platform::GbkCharSize(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string KlinePeriodText(int period, const ChartOptions& options) {
  switch (period) {
    case kPeriodMultiDay: return "65d";
    // The user's own count goes into the text: minuteN 45 gives "45m", and dayN 3 gives "3d"
    // below.
    case kPeriodNMinutes: return Formatted("%dm", options.minuteN);
    case kPeriodNDays: return Formatted("%dd", options.dayN);
    default: return GetPeriodName(period);
  }
}

// Indicator requests spell the day period "1d" and use the short names for the rest; only the
// multi-day and user-sized periods share their text with the bar requests.
std::string IndicePeriodText(int period, const ChartOptions& options) {
  if (period == kPeriodDay) return "1d";
  if (period == kPeriodMultiDay || period == kPeriodNMinutes || period == kPeriodNDays)
    return KlinePeriodText(period, options);
  return GetPeriodShortName(period);
}

// Twice the bars wanted, and at least 400: 100 gives 400 and 300 gives 600. The product is taken
// in 64 bits so that a large n cannot overflow.
int64_t KlineWindow(int n) { return std::max<int64_t>(2 * static_cast<int64_t>(n), 400); }

std::string KlineRequest(const RequestTarget& target, int period, int n, const ChartOptions& options) {
  const bool tick = period == kPeriodTick;
  // A negative n, as KlineBarCount gives for the whole history, selects the templates without a
  // window; {4} is still filled in the list but occurs nowhere in them.
  const char* text = n >= 0 ? (tick ? kTick : kKline) : (tick ? kTickAll : kKlineAll);
  return FillTemplate(text, {{"{0}", KlinePeriodText(period, options)},
                             {"{1}", Decimal(options.kSplit)},
                             {"{2}", target.code},
                             {"{3}", target.responseTimes},
                             {"{4}", Decimal(KlineWindow(n))}});
}

std::string MinRequest(const RequestTarget& target, const ChartOptions& options) {
  return FillTemplate(kMin, {{"{0}", options.getPrefix ? "1" : "0"},
                             {"{1}", target.code},
                             {"{2}", target.responseTimes}});
}

std::string ObjInfoRequest(const std::string& code) { return FillTemplate(kObjInfo, {{"{0}", code}}); }

std::string FinanceRequest(const std::string& code) { return FillTemplate(kFinance, {{"{0}", code}}); }

std::string MarketInfoRequest(const std::string& code) {
  // The two bytes the data source keys markets by (half a double-byte
  // character fails the value check).
  return FillTemplate(kMarketInfo, {{"{0}", code.substr(0, 2)}});
}

std::string DynaRequest(const RequestTarget& target) {
  return FillTemplate(kDyna, {{"{0}", target.code}, {"{1}", target.responseTimes}});
}

std::string IndiceQueryRequest(const std::string& name) {
  return FillTemplate(kIndiceQuery, {{"{0}", name}});
}

std::string IndiceTimePart(int start, int count) {
  char text[48];
  // 0 and 0 mean no restriction and add nothing. Otherwise -200 and 0 give "&start=-200", and -1
  // and 1 give "&start=-1&count=1".
  if (start == 0 && count == 0) return std::string();
  if (count <= 0) {
    std::snprintf(text, sizeof text, "&start=%d", start);
  } else {
    std::snprintf(text, sizeof text, "&start=%d&count=%d", start, count);
  }
  return text;
}

std::string IndiceDataRequest(const RequestTarget& target, const IndiceTitle& title, int period,
                              const std::string& timePart, const ChartOptions& options) {
  // The time part is marked `own` and so skips the value check; it must come from IndiceTimePart,
  // never from outside text. The joined parameters are checked like any other value.
  return FillTemplate(kIndiceData, {{"{0}", title.name},
                                    {"{1}", JoinIndiceValues(title)},
                                    {"{2}", target.code},
                                    {"{3}", IndicePeriodText(period, options)},
                                    {"{4}", Decimal(options.kSplit)},
                                    {"{5}", options.getPrefix ? "1" : "0"},
                                    {"{6}", target.responseTimes},
                                    {"{7}", "0"},
                                    {"{time}", timePart, true}});
}

std::string InfoMineRequest(const RequestTarget& target) {
  return FillTemplate(kInfoMine,
                      {{"{0}", "historytitle"}, {"{1}", target.code}, {"{2}", target.responseTimes}});
}

// A fixed text with no values, so it cannot come back empty as the other builders' texts can.
std::string BlockInfoRequest() { return kBlockInfo; }

std::string L2MinRequest(const RequestTarget& target) {
  return FillTemplate(kL2Min, {{"{1}", target.code}, {"{2}", target.responseTimes}});
}

std::string LiveMinuteRequest(const std::string& code, int32_t time) {
  const time_t t = time;
  std::tm parts{};
  // The start time is written in UTC as fourteen digits, year first: 86400 becomes
  // "19700102000000". No market offset is added.
  gmtime_r(&t, &parts);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return FillTemplate(kLiveMinute, {{"{objname}", code}, {"{time}", text}});
}

}  // namespace qor_chart
