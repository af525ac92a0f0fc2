#include "feedhub/util/timing_internal.h"

#include <cstdio>

namespace datamodule_util {

namespace {

// One per thread: the kernel command thread is their user, and a second
// thread must never write into the text the first is reading.
qor_base::CHighTimerStack& TimerStack() {
  thread_local qor_base::CHighTimerStack stack;
  return stack;
}

char* ElapsedBuffer() {
  thread_local char text[128];
  return text;
}

thread_local int g_open = 0;

}  // namespace

void BeginTiming() {
  qor_base::CHighTimerStack& stack = TimerStack();
  stack.Anchor();
  stack.Push();
  ++g_open;
}

const char* EndTiming() {
  qor_base::CHighTimerStack& stack = TimerStack();
  if (stack.Pop() >= 0) --g_open;
  return ElapsedText(stack, false);
}

int OpenTimings() { return g_open; }

const char* ElapsedText(qor_base::CHighTimer& timer, bool restart) {
  char* text = ElapsedBuffer();
  std::snprintf(text, 128, "时间:%.3fms", timer.Elapsed(1000));
  if (restart) timer.Anchor();
  return text;
}

}  // namespace datamodule_util
