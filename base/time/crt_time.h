// The run-time library's time conversions, each held to the range of its
// 32- or 64-bit form (given with it), and the zone's offsets.
#pragma once

#include <cstdint>
#include <ctime>

namespace qor_base {
namespace crt {

// UTC minus local standard time, in seconds (-28800 for UTC+8).
int32_t Timezone();
// The daylight-saving bias in seconds: 0 in zones without summer time.
int32_t Dstbias();

// Broken-down UTC of 0 .. 2^31-1; false outside.
bool Gmtime32(int64_t t, struct tm* out);
// Local time of tm (normalised in place) within 1970 .. 2038-01-19 UTC; -1 outside.
int32_t Mktime32(struct tm* tm);
// Local time of tm (normalised in place) within 1970 .. 3000-12-31 UTC; -1 outside.
int64_t Mktime64(struct tm* tm);
// Broken-down UTC or local time of 0 .. 3000-12-31 23:59:59; false outside.
bool Gmtime64(int64_t t, struct tm* out);
bool Localtime64(int64_t t, struct tm* out);

}  // namespace crt
}  // namespace qor_base
