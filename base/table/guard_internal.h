// The C exports let no exception out: C and LuaJIT callers cannot catch one.
// An allocation that fails part way (std::bad_alloc from the hook or the heap)
// ends the operation, which has freed what it made by then, and the export
// gives its failure value instead.
#pragma once

namespace qor_base {

template <typename T, typename F>
T Guarded(T failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename F>
void Guarded(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace qor_base
