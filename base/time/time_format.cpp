/*
 * Expands quarter placeholders in a format and leaves the other conversions to strftime.
 * SetSeasonDefine turns a placeholder and its quarter names into a CDefSeason once; FormatDateTime
 * then runs each of them over a copy of the format, normalises the caller's tm and formats the
 * resulting local time. Copies of a CTimeFormat share the CDefSeason objects, which do not change
 * after construction.
 */
#include "base/time/time_format.h"

#include <jsoncpp/json/json.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "base/time/crt_time.h"

namespace qor_base {

CTimeFormat::CDefSeason::CDefSeason(const std::string& placeholder, const std::string& definition)
    : placeholder_(placeholder) {
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  std::istringstream in(definition);
  // A definition that is not a JSON object leaves names_ empty; the placeholder is then replaced
  // by nothing.
  if (Json::parseFromStream(builder, in, &root, &errors) && root.isObject()) {
    for (const std::string& key : root.getMemberNames()) {
      const Json::Value& v = root[key];
      // A key without a leading number becomes 0 through atoi and so names the first quarter. A
      // value that is not a string is kept as its JSON text.
      names_[atoi(key.c_str())] = v.isString() ? v.asString() : v.toStyledString();
    }
  }
  try {
    pattern_ = std::regex("(" + placeholder_ + ")", std::regex::ECMAScript);
    valid_ = true;
  } catch (const std::regex_error&) {
    valid_ = false;  // a placeholder that is no pattern replaces nothing
  }
}

void CTimeFormat::CDefSeason::ReplaceSeason(const struct tm* tm, std::string& format) const {
  if (!tm || !valid_ || format.find(placeholder_) == std::string::npos) return;
  // tm_mon runs from 0 to 11, so May (4) gives quarter 1. A quarter without a name removes the
  // placeholder from the format.
  auto it = names_.find(tm->tm_mon / 3);
  std::string name = it == names_.end() ? std::string() : it->second;
  // The name is literal text: "$" would otherwise start a group reference.
  std::string literal;
  for (char c : name) {
    if (c == '$') literal += '$';
    literal += c;
  }
  format = std::regex_replace(format, pattern_, literal);
}

CTimeFormat::CTimeFormat() {
  SetSeasonDefine("%e", "{\"0\":\"1\",\"1\":\"2\",\"2\":\"3\",\"3\":\"4\"}");
  SetSeasonDefine("%E", "{\"0\":\"一\",\"1\":\"二\",\"2\":\"三\",\"3\":\"四\"}");
}

void CTimeFormat::SetSeasonDefine(const std::string& placeholder, const std::string& definition) {
  // The entry gets a new object instead of a changed one, so copies of this CTimeFormat made
  // earlier keep the names they had.
  seasons_[placeholder] = std::make_shared<CDefSeason>(placeholder, definition);
}

std::string CTimeFormat::FormatDateTime(struct tm* tm, const std::string& format) const {
  if (!tm) throw std::invalid_argument("no time");
  std::string text = format;
  // Placeholders go first because strftime has its own meaning for %e and would consume it. The
  // quarter comes from tm_mon as passed in, before Mktime32 normalises it, so it has to be in 0 to
  // 11 already. The map is walked in placeholder order, and a name that contains a later
  // placeholder is expanded too.
  for (const auto& season : seasons_) season.second->ReplaceSeason(tm, text);
  int32_t t = crt::Mktime32(tm);
  struct tm local;
  if (!crt::Localtime64(t, &local)) throw std::invalid_argument("time cannot be broken down");
  char buf[128];
  size_t n = strftime(buf, sizeof buf, text.c_str(), &local);
  return std::string(buf, n);
}

}  // namespace qor_base
