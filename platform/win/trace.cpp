/*
 * Formats a line into a fixed buffer and hands it to the installed sink, or to stderr, under one
 * mutex.
 */
#include "platform/win/trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace win {

namespace {
std::mutex g_trace_mutex;
TraceSink g_trace_sink;
}  // namespace

TraceSink SetTraceSink(TraceSink sink) {
  std::lock_guard<std::mutex> lock(g_trace_mutex);
  TraceSink old = std::move(g_trace_sink);
  g_trace_sink = std::move(sink);
  return old;
}

void Trace(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // The sink runs with this mutex held, so it must not call Trace or SetTraceSink itself.
  std::lock_guard<std::mutex> lock(g_trace_mutex);
  if (g_trace_sink) {
    g_trace_sink(buf);
  } else {
    fprintf(stderr, "qor_platform: %s\n", buf);
  }
}

}  // namespace win
