// QuietView: the view interface with every operation doing nothing (the
// getters answer null), for objects that take the interface only to be
// bound to a panel or handed data: tests, benchmarks, the demo programs and
// the chart objects that only receive answers. A derived class gives the
// IUnknown operations and overrides what it watches (usually OnData and
// OnAsyncData); nothing here keeps state, so any thread may call it.
#pragma once

#include "core/client/qor_plugin.h"

namespace qor_core {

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

 protected:
  ~QuietView() = default;
};

}  // namespace qor_core
