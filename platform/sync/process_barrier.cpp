/*
 * Registers the process with membarrier before the first barrier, since the kernel refuses private
 * expedited barriers to unregistered processes.
 */
#include "platform/sync/process_barrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qor_platform {

bool ProcessBarrierAvailable() {
  // Racing first callers wait for one attempt, and its failure is kept too.
  static const bool registered =
      syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return registered;
}

void ProcessBarrier() {
  if (ProcessBarrierAvailable()) syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

}  // namespace qor_platform
