// The id counter of AsyncFormatTable's jobs: 1, 2, ... and back to 0 once
// it has passed 1000000 (after that id is handed out). Tests may move it.
#pragma once

#include <atomic>
#include <cstdint>

namespace qor_core {

std::atomic<int32_t>& FormatJobCounter();
int32_t NextFormatJobId();

}  // namespace qor_core
