// The COM-like base of qor_core's reference-counted objects (the commands):
// qor_com::CUnknown implements the non-delegating IUnknown of an object that
// may be aggregated; its owner is the outer object when aggregated, else the
// object's own non-delegating IUnknown. Every object of this family counts
// in a module-wide number of live objects.
//
// A CUnknown lives while its count is above 0; the release that brings it to
// 0 deletes it (a reference taken and dropped during its destruction does not
// delete it twice). Its creator takes the first reference. Counts change with
// atomic operations, so references may be taken and dropped on any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "qor_core_export.h"

namespace qor_com {

class QOR_CORE_API CBaseObject {
 public:
  // The name is not kept.
  explicit CBaseObject(const char* name);
  virtual ~CBaseObject();
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

  // The number of objects of this family alive in the module.
  static int32_t ObjectsActive();
};

class QOR_CORE_API INonDelegatingUnknown {
 public:
  virtual com::HRESULT NonDelegatingQueryInterface(com::REFIID iid, void** out) = 0;
  virtual com::ULONG NonDelegatingAddRef() = 0;
  virtual com::ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

class QOR_CORE_API CUnknown : public INonDelegatingUnknown, public CBaseObject {
 public:
  CUnknown(const char* name, com::IUnknown* outer);
  // The result code is not used.
  CUnknown(const char* name, com::IUnknown* outer, com::HRESULT* result);
  ~CUnknown() override;

  // E_POINTER for a null out; IID_IUnknown gives the non-delegating
  // IUnknown with a reference added; any other id E_NOINTERFACE (*out null).
  com::HRESULT NonDelegatingQueryInterface(com::REFIID iid, void** out) override;
  // The new count, at least 1.
  com::ULONG NonDelegatingAddRef() override;
  // The new count, at least 1, or 0 when this release deleted the object.
  com::ULONG NonDelegatingRelease() override;

  com::IUnknown* GetOwner() const { return owner_; }

 private:
  // The object's IUnknown that does not delegate to an outer object.
  class NonDelegating : public com::IUnknown {
   public:
    explicit NonDelegating(CUnknown* self) : self_(self) {}
    com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
      return self_->NonDelegatingQueryInterface(iid, out);
    }
    com::ULONG AddRef() override { return self_->NonDelegatingAddRef(); }
    com::ULONG Release() override { return self_->NonDelegatingRelease(); }

   private:
    CUnknown* self_;
  };

  NonDelegating non_delegating_;
  com::IUnknown* owner_;
  std::atomic<int32_t> count_{0};
};

// Stores unknown in *out with a reference added: S_OK; E_POINTER for a null out.
QOR_CORE_API com::HRESULT GetInterface(com::IUnknown* unknown, void** out);

}  // namespace qor_com
