// The module state of the data-proxy client: whether qor_core itself
// initialised feedhub, and the numbers that the root-up and root-down
// notices carry. Any thread may read and change them.
#pragma once

#include <atomic>
#include <cstdint>

namespace qor_core {

struct ClientState {
  std::atomic<bool> initialised_feedhub{false};
  std::atomic<int32_t> root_up_notices{-1};
  std::atomic<int32_t> root_down_notices{-1};
};

ClientState& TheClientState();

}  // namespace qor_core
