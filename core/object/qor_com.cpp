/*
 * Gives reference-counted objects their identity and lifetime, also when they sit inside an outer
 * object. The non-delegating calls act on the object itself, while the owner chosen at
 * construction is the outer object if there is one. Construction and destruction also keep the
 * module's number of live objects.
 */
#include "core/object/qor_com.h"

namespace qor_com {

namespace {

std::atomic<int32_t> g_live_objects{0};

}  // namespace

CBaseObject::CBaseObject(const char*) { g_live_objects.fetch_add(1, std::memory_order_relaxed); }

CBaseObject::~CBaseObject() { g_live_objects.fetch_sub(1, std::memory_order_relaxed); }

int32_t CBaseObject::ObjectsActive() { return g_live_objects.load(std::memory_order_relaxed); }

CUnknown::CUnknown(const char* name, com::IUnknown* outer)
    : CBaseObject(name), non_delegating_(this), owner_(outer ? outer : &non_delegating_) {}

CUnknown::CUnknown(const char* name, com::IUnknown* outer, com::HRESULT*) : CUnknown(name, outer) {}

CUnknown::~CUnknown() = default;

com::HRESULT CUnknown::NonDelegatingQueryInterface(com::REFIID iid, void** out) {
  if (!out) return com::E_POINTER;
  if (com::IsEqualIID(iid, com::IID_IUnknown)) return GetInterface(&non_delegating_, out);
  *out = nullptr;
  return com::E_NOINTERFACE;
}

com::ULONG CUnknown::NonDelegatingAddRef() {
  const int32_t count = count_.fetch_add(1, std::memory_order_relaxed) + 1;
  return static_cast<com::ULONG>(count < 1 ? 1 : count);
}

com::ULONG CUnknown::NonDelegatingRelease() {
  // The acquire-release order makes what other threads wrote before dropping their references
  // visible to the thread that deletes the object.
  const int32_t count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) {
    // A reference taken and dropped while the object goes must not delete it again.
    count_.store(1, std::memory_order_relaxed);
    delete this;
    return 0;
  }
  return static_cast<com::ULONG>(count < 1 ? 1 : count);
}

com::HRESULT GetInterface(com::IUnknown* unknown, void** out) {
  if (!out) return com::E_POINTER;
  *out = unknown;
  // The pointer is used without a check, so unknown must not be null.
  unknown->AddRef();
  return com::S_OK;
}

}  // namespace qor_com
