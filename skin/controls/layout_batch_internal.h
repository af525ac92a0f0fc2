// Layout requests gathered while a batch is open on the UI thread, and
// carried out once when it closes: a layout script that creates thousands
// of controls lays the tree out once, not once a control. A panel whose
// ancestor is also waiting is laid out by that ancestor's layout. Batches
// nest; the outermost one carries the requests out. UI thread only. Not part
// of the interface.
#pragma once

#include <unordered_set>
#include <vector>

namespace qor_skin {

class QorPanel;

class LayoutBatch {
 public:
  LayoutBatch();
  ~LayoutBatch();
  LayoutBatch(const LayoutBatch&) = delete;
  LayoutBatch& operator=(const LayoutBatch&) = delete;

  // True when an open batch took the request to lay out `panel`.
  static bool Defer(QorPanel* panel);
  // A panel being destroyed leaves the waiting list.
  static void Forget(QorPanel* panel);

 private:
  LayoutBatch* outer_;
  std::vector<QorPanel*> order_;
  std::unordered_set<QorPanel*> waiting_;
};

}  // namespace qor_skin
