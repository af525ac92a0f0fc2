/*
 * Keeps the process-wide resource module in an atomic, and chooses between it and the program's
 * own module for a given resource.
 */
#include "platform/mfc/module_state.h"

#include <atomic>

#include "platform/win/resource.h"

namespace mfc {

namespace {
std::atomic<win::HINSTANCE> g_resources{nullptr};
}  // namespace

win::HINSTANCE AfxGetInstanceHandle() { return nullptr; }

win::HINSTANCE AfxGetResourceHandle() { return g_resources.load(); }

void AfxSetResourceHandle(win::HINSTANCE module) { g_resources.store(module); }

win::HINSTANCE AfxFindResourceHandle(const char* name, const char* type) {
  win::HINSTANCE resources = AfxGetResourceHandle();
  if (win::FindResource(resources, name, type)) return resources;
  // The program's module is not searched here, so this result does not prove that the resource
  // exists.
  return AfxGetInstanceHandle();
}

}  // namespace mfc
