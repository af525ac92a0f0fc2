// BareView: a view that only binds a top panel (for the programs,
// benchmarks and fuzz targets that draw a tree without a host): the quiet
// view with its IUnknown. It is never deleted through Release.
#pragma once

#include "core/client/quiet_view.h"

namespace qor_skin::sample {

class BareView : public qor_core::QuietView {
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
};

}  // namespace qor_skin::sample
