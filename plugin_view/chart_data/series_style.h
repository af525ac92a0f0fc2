// How series are drawn: the colour of an indicator line from the current
// style, the blend of two colours as a drawing context shows them, and the
// style name of the main price picture. For the UI thread (the style manager
// is read there).
#pragma once

#include "platform/gdi/gdi_types.h"

namespace mfc {
class CDC;
}

namespace qor_chart {

// The bar style of a price chart; -1 for a name that is none of these.
enum MainPictType : int {
  kMainPictNone = -1,
  kMainPictK = 0,       // "K"
  kMainPictBar = 1,     // "BAR"
  kMainPictPrice = 2,   // "Price"
  kMainPictTwr = 3,     // "TWR"
  kMainPictCndeqv = 4,  // "CNDEQV"
};

// The current style's colour "COLINDICATE%d" of (n modulo 16, keeping the
// sign of n) + 1: lines 0 to 15 take colours 1 to 16, line 16 colour 1 again,
// line -1 "COLINDICATE0". Whatever the style manager answers for a name it
// lacks.
gdi::COLORREF GetIndiceColor(int line);

// Per channel (a' * percent + b' * (100 - percent)) / 100, truncated, low
// 8 bits kept, where a' and b' are the context's nearest colours to a and b:
// 100 gives a', 0 gives b'. The percentage is not clamped.
gdi::COLORREF BlendColor(const mfc::CDC& dc, gdi::COLORREF a, gdi::COLORREF b, int percent);

// The first of "K", "BAR", "Price", "TWR", "CNDEQV" that equals the text
// without regard to case, else kMainPictNone.
MainPictType ParseMainPictType(const char* text);

}  // namespace qor_chart
