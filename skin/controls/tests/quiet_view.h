// A view interface that does nothing, for tests and benchmarks that bind a
// top panel to a view and drive the panel themselves. Derived classes give
// the IUnknown operations and override what they watch.
#pragma once

#include "core/client/qor_plugin.h"

namespace skin_test {

class QuietView : public IQorPlugin {
 public:
  void Create(int, int, int, int, IQorObject*, int) override {}
  void Draw(int) override {}
  gdi::HBITMAP GetBitmap() override { return nullptr; }
  IQorObject* GetContainer() override { return nullptr; }
  void GetDefaultRect(win::RECT*) override {}
  void Reserved8(void*) override {}
  void Reserved9(void*) override {}
  void OnKey(const _DKeyEvent*) override {}
  void OnMouse(_DMouseEvent*) override {}
  void OnData(table_t**, void*) override {}
  void OnAsyncData(table_t**, void*) override {}
  void SetRect(int, int, int, int) override {}
};

}  // namespace skin_test
