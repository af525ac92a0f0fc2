/*
 * The first batch opened on a thread registers itself, gathers panels through Defer and lays them
 * out in its destructor, while a nested batch only notes that one was open.
 */
#include "skin/controls/layout_batch_internal.h"

#include <algorithm>

#include "skin/controls/qor_panel.h"

namespace qor_skin {

namespace {

thread_local LayoutBatch* g_open = nullptr;

}  // namespace

LayoutBatch::LayoutBatch() : outer_(g_open) {
  if (!outer_) g_open = this;
}

LayoutBatch::~LayoutBatch() {
  if (outer_) return;
  // Cleared before the loop, so that a layout requested meanwhile runs at once instead of growing
  // order_ while it is walked.
  g_open = nullptr;
  for (QorPanel* panel : order_) {
    if (!waiting_.count(panel)) continue;  // destroyed meanwhile
    bool covered = false;
    for (QorPanel* up = panel->GetParent(); up && !covered; up = up->GetParent())
      covered = waiting_.count(up) > 0;
    if (!covered) panel->RecalcLayout();
  }
}

bool LayoutBatch::Defer(QorPanel* panel) {
  if (!g_open) return false;
  // The set keeps a panel from being queued twice; order_ keeps the order of first requests.
  if (g_open->waiting_.insert(panel).second) g_open->order_.push_back(panel);
  return true;
}

void LayoutBatch::Forget(QorPanel* panel) {
  // The entry in order_ stays behind and is skipped at closing, because the set no longer holds
  // it.
  if (g_open) g_open->waiting_.erase(panel);
}

}  // namespace qor_skin
