/*
 * Answers questions about the machine from sysconf and /proc/stat. The tick counts since boot are
 * summed into idle, kernel and user time, scaled to 100 ns units and stored through pointers that
 * may be null.
 */
#include "platform/win/system_info.h"

#include <unistd.h>

#include <cstdio>

namespace win {

namespace {
void Store(uint64_t v, FILETIME* out) {
  if (!out) return;
  *out = v;
}
}  // namespace

void GetNativeSystemInfo(SYSTEM_INFO* info) {
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  long page = sysconf(_SC_PAGESIZE);
  info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
}

BOOL GetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user) {
  FILE* f = fopen("/proc/stat", "r");
  if (!f) return false;
  unsigned long long t[8] = {};  // user nice system idle iowait irq softirq steal
  int n = fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6],
                 &t[7]);
  fclose(f);
  long hz = sysconf(_SC_CLK_TCK);
  // Four fields are enough: those a shorter line lacks stay 0 from the initialiser.
  if (n < 4 || hz <= 0) return false;
  // At 100 ticks a second the unit is 100000, so 250 ticks become 25000000, which is 2.5 seconds.
  const uint64_t unit = 10000000 / static_cast<uint64_t>(hz);  // 100 ns per clock tick
  uint64_t idle_ticks = t[3] + t[4];
  uint64_t kernel_ticks = t[2] + t[5] + t[6] + idle_ticks;
  uint64_t user_ticks = t[0] + t[1];
  Store(idle_ticks * unit, idle);
  Store(kernel_ticks * unit, kernel);
  Store(user_ticks * unit, user);
  return true;
}

}  // namespace win
