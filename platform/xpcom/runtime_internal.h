// What the pieces of the component runtime share: the registry's start and
// stop, which the runtime's start and stop call (main_thread.cpp), the
// runtime's own module (variant.cpp), and the bounded reading of a record.
//
// Lock order: the runtime's life lock (start and stop) is taken first; under
// it the registry's lock or the main thread's queue lock, never both at once.
#pragma once

#include <cstddef>

#include "platform/xpcom/module.h"

namespace qor_platform {

// Opens the registry and registers the runtime's own classes.
void StartComponentRegistry();
// Closes it: every module's unload hook, last reference and library, newest first.
void StopComponentRegistry();

// The record of the runtime's own classes: the variant.
const xpcom::ModuleRecord& RuntimeModuleRecord();

// The entries of each list before its end entry; false when a list is null
// or has no end entry within kMaxModuleEntries.
struct RecordCounts {
  size_t classes = 0;
  size_t contracts = 0;
  size_t categories = 0;
};
bool CountRecordEntries(const xpcom::ModuleRecord& record, RecordCounts* counts);

}  // namespace qor_platform
