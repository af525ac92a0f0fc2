// QorRow: one record row of a list. It draws nothing itself: the list's
// owner draws rows. Rows are docked top, so only their height matters.
// UI thread only.
#pragma once

#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QOR_SKIN_API QorRow : public QorControl {
  QOR_CONTROL_CLASS(QorRow, QorControl)
 public:
  QorRow();

  QorProperty<QorRow, int> Height;
  int RecordIndex = -1;  // the record the row shows

  void OnDraw(mfc::CDC*) override {}

  int _GetHeight();
  void _SetHeight(int h);
};

}  // namespace qor_skin
