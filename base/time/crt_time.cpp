/*
 * Wraps the C library's conversions so that a time before 1970 or past the 32- or 64-bit limit
 * gives false or -1 instead of a result.
 */
#include "base/time/crt_time.h"

namespace qor_base {
namespace crt {

namespace {

constexpr int64_t kMax32 = 0x7FFFFFFF;
constexpr int64_t kMax64 = 32535215999LL;  // 3000-12-31 23:59:59 UTC

}  // namespace

int32_t Timezone() {
  tzset();
  return static_cast<int32_t>(timezone);
}

int32_t Dstbias() {
  tzset();
  // daylight tells whether the zone has summer time rules at all, not whether summer time applies
  // now.
  return daylight ? -3600 : 0;
}

bool Gmtime32(int64_t t, struct tm* out) {
  if (t < 0 || t > kMax32) return false;
  time_t v = static_cast<time_t>(t);
  return gmtime_r(&v, out) != nullptr;
}

int32_t Mktime32(struct tm* tm) {
  // tm is normalised even when the range test below turns the result into -1.
  time_t v = mktime(tm);
  if (v < 0 || v > kMax32) return -1;
  return static_cast<int32_t>(v);
}

int64_t Mktime64(struct tm* tm) {
  time_t v = mktime(tm);
  if (v < 0 || v > kMax64) return -1;
  return v;
}

bool Gmtime64(int64_t t, struct tm* out) {
  if (t < 0 || t > kMax64) return false;
  time_t v = static_cast<time_t>(t);
  return gmtime_r(&v, out) != nullptr;
}

bool Localtime64(int64_t t, struct tm* out) {
  if (t < 0 || t > kMax64) return false;
  time_t v = static_cast<time_t>(t);
  return localtime_r(&v, out) != nullptr;
}

}  // namespace crt
}  // namespace qor_base
