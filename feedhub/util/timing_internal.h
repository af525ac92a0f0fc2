// Timing texts for log lines: "时间:%.3fms" with the milliseconds since a
// timer's anchor. The texts live in one 128-byte buffer per thread that the
// next call overwrites: take the text into one log line at once.
#pragma once

#include "base/runtime/high_timer.h"

namespace datamodule_util {

// Anchors the thread's timer stack and pushes a start point.
void BeginTiming();
// Pops a start point and gives the time since the latest BeginTiming.
const char* EndTiming();
// The time since the timer's anchor; anchors it again when restart is set.
const char* ElapsedText(qor_base::CHighTimer& timer, bool restart);
// The start points of the calling thread not yet popped (for tests).
int OpenTimings();

}  // namespace datamodule_util
