// BareView: a view that only binds a top panel (for programs, benchmarks
// and fuzz targets that draw a tree without a host). Every call but
// QueryInterface does nothing; it is never deleted through Release.
#pragma once

#include "core/client/qor_plugin.h"

namespace qor_skin::sample {

class BareView : public IQorPlugin {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (!com::IsEqualIID(iid, com::IID_IUnknown) && !com::IsEqualIID(iid, IID_IQorPlugin))
      return com::E_NOINTERFACE;
    *out = static_cast<IQorPlugin*>(this);
    return com::S_OK;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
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

}  // namespace qor_skin::sample
