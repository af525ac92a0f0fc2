// The plumbing of this layer's COM objects: an atomic reference count, an
// IDispatch without type information, and Ref<T>, the owning pointer the
// objects keep to one another.
#pragma once

#include <atomic>
#include <utility>

#include "platform/com/dispatch.h"

namespace qor_platform {
namespace xml {

// One owned reference on a COM object (or none).
template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes a new reference on p.
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  // Takes over the reference that p carries.
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() {
    if (p_) p_->Release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

// The base of each object: the reference count (1 at birth, so that `new`
// hands out the first reference) and IDispatch with no members.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  com::ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  com::ULONG Release() override {
    com::ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  com::HRESULT GetTypeInfoCount(com::UINT* count) override {
    if (!count) return com::E_INVALIDARG;
    *count = 0;
    return com::S_OK;
  }
  com::HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo** info) override {
    if (info) *info = nullptr;
    return com::DISP_E_BADINDEX;
  }
  com::HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, com::UINT count, com::LCID,
                             com::DISPID* ids) override {
    for (com::UINT i = 0; ids && i < count; ++i) ids[i] = com::DISPID_UNKNOWN;
    return com::DISP_E_UNKNOWNNAME;
  }
  com::HRESULT Invoke(com::DISPID, com::REFIID, com::LCID, com::WORD, com::DISPPARAMS*, com::VARIANT*,
                      com::EXCEPINFO*, com::UINT*) override {
    return com::DISP_E_MEMBERNOTFOUND;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  std::atomic<com::ULONG> refs_{1};
};

// Writes a new reference on p to *out as the interface I; E_INVALIDARG for
// a null out, S_FALSE (and null) for a null p.
template <class I>
com::HRESULT Hand(I* p, I** out) {
  if (!out) return com::E_INVALIDARG;
  *out = p;
  if (!p) return com::S_FALSE;
  p->AddRef();
  return com::S_OK;
}

}  // namespace xml
}  // namespace qor_platform
