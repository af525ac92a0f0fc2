// The one-operation interface through which data groups tell the calculation
// centre and the charts that data has arrived or failed. The environment and
// the groups only store observers; their owners keep them alive.
#pragma once

#include "qor_formula_export.h"

namespace qor_formula {

class QOR_FORMULA_API Observer {
 public:
  // position >= 0: the batch is complete and data changed from that bar on
  // (0: all of it); negative: a request failed with that response kind. Runs
  // on the thread that completed the data with the data locks held: record
  // and schedule, never wait for another thread.
  virtual void Notify(int position) = 0;

 protected:
  ~Observer() = default;  // never deleted through this interface
};

}  // namespace qor_formula
