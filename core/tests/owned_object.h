// What the tests' objects of the tree share: built on QorBaseObject, they
// answer for IQorObject alone, have no commands, and their reference count
// does not delete them (a test owns each). A test's object adds its name and
// its invoke table.
#pragma once

#include <atomic>

#include "core/object/func_info.h"
#include "core/object/qor_base_object.h"

namespace qor_core_test {

class OwnedObject : public obj_system::QorBaseObject {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (com::IsEqualIID(iid, com::IID_IUnknown) || com::IsEqualIID(iid, IID_IQorObject)) {
      *out = static_cast<IQorObject*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return static_cast<com::ULONG>(++references_); }
  com::ULONG Release() override { return static_cast<com::ULONG>(--references_); }
  const obj_system::Func_Map* GetCommandMap() override {
    static const obj_system::Func_Map none{0, nullptr, 0};
    return &none;
  }

 private:
  std::atomic<int> references_{1};
};

}  // namespace qor_core_test
