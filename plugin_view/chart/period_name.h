// The "k_period" texts of the chart periods (1 tick ... 13 half-year) that
// data requests carry. The texts are static and live as long as the module.
// Periods 10, 14 and 15 are formatted by the request builders themselves
// ("65d", "%dm", "%dd"); this table answers "0d" for 10 and nothing for 14
// and 15.
#pragma once

namespace qor_chart {

// "?" for 0 and every period outside 1 to 13.
const char* GetPeriodName(int period);
// The same texts with "t" for the tick period; "T" outside 1 to 13.
const char* GetPeriodShortName(int period);

}  // namespace qor_chart
