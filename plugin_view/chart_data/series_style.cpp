/*
 * Turns chart settings into drawing values: a line number into a style colour, two colours and a
 * percentage into a blend, and a picture name into its enum value.
 */
#include "plugin_view/chart_data/series_style.h"

#include <cstdio>

#include "platform/mfc/dc.h"
#include "platform/text/dbcs.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_chart {

gdi::COLORREF GetIndiceColor(int line) {
  char name[32];
  std::snprintf(name, sizeof name, "COLINDICATE%d", line % 16 + 1);
  return qor_skin::QorStyleMgr::GetInstance()->GetColor(name);
}

gdi::COLORREF BlendColor(const mfc::CDC& dc, gdi::COLORREF a, gdi::COLORREF b, int percent) {
  const gdi::COLORREF near_a = dc.GetNearestColor(a);
  const gdi::COLORREF near_b = dc.GetNearestColor(b);
  gdi::COLORREF result = 0;
  for (int shift : {16, 8, 0}) {
    // 64 bits: an unclamped percentage must not overflow.
    const int64_t ca = (near_a >> shift) & 0xFF, cb = (near_b >> shift) & 0xFF;
    // Channels 200 and 100 at 25 percent give 125. At 200 percent they give 300, which the mask
    // below wraps to 44.
    const int64_t mixed = (ca * percent + cb * (100 - static_cast<int64_t>(percent))) / 100;
    result |= (static_cast<gdi::COLORREF>(mixed) & 0xFF) << shift;
  }
  return result;
}

MainPictType ParseMainPictType(const char* text) {
  // The order must follow MainPictType, because the index of the match is cast to the enum.
  static const char* const kNames[] = {"K", "BAR", "Price", "TWR", "CNDEQV"};
  if (!text) return kMainPictNone;
  for (int i = 0; i < 5; ++i)
    if (qor_platform::GbkEqualNoCase(text, kNames[i])) return static_cast<MainPictType>(i);
  return kMainPictNone;
}

}  // namespace qor_chart
