// The runtime's variant class, and the record of the runtime's own classes
// that the registry registers when the runtime starts.
#include <atomic>
#include <new>
#include <string>

#include "platform/xpcom/contract_ids.h"
#include "platform/xpcom/runtime_internal.h"
#include "platform/xpcom/variant.h"

namespace {

using namespace xpcom;

// Begins with a count of 0, so the maker must take a reference before it hands the object on. Only
// the count is atomic; type_ and text_ have no lock.
class Variant final : public nsIWritableVariant {
 public:
  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    // The three interfaces form a single chain of inheritance, so one pointer serves for all of
    // them.
    if (iid == nsIWritableVariant::kIid || iid == nsIVariant::kIid || iid == nsISupports::kIid) {
      AddRef();
      *result = static_cast<nsIWritableVariant*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }
  // Relaxed order is enough, because the caller already holds a reference and nothing else depends
  // on this step.
  nsrefcnt AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  nsrefcnt Release() override {
    // The acquire and release order makes what other threads did before their last Release visible
    // to the thread that deletes. The count is kept in a local, as the member is gone by the
    // return.
    nsrefcnt left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  nsresult GetDataType(uint16_t* type) override {
    if (!type) return NS_ERROR_NULL_POINTER;
    *type = type_;
    return NS_OK;
  }
  nsresult GetAsAUTF8String(nsACString& result) override {
    // Decided by the type and not by the text: a variant set to "" answers NS_OK with an empty
    // result.
    if (type_ != VTYPE_UTF8STRING) {
      result.Truncate();
      return NS_ERROR_CANNOT_CONVERT_DATA;
    }
    result.Assign(text_);
    return NS_OK;
  }
  nsresult SetAsAUTF8String(const nsACString& value) override {
    // The copy comes before the type, so if it throws for want of memory the variant keeps its
    // former type and text.
    text_.assign(value.View());
    type_ = VTYPE_UTF8STRING;
    return NS_OK;
  }
  nsresult SetAsEmpty() override {
    text_.clear();
    type_ = VTYPE_EMPTY;
    return NS_OK;
  }

 private:
  ~Variant() = default;
  std::atomic<nsrefcnt> refs_{0};
  uint16_t type_ = VTYPE_EMPTY;
  std::string text_;
};

// Follows the constructor signature of ModuleClassEntry. An outer object is refused before
// anything is allocated.
nsresult ConstructVariant(nsISupports* outer, REFNSIID iid, void** result) {
  if (!result) return NS_ERROR_NULL_POINTER;
  *result = nullptr;
  if (outer) return NS_ERROR_NO_AGGREGATION;
  auto* variant = new (std::nothrow) Variant();
  if (!variant) return NS_ERROR_OUT_OF_MEMORY;
  // Holds the variant through the query: the count goes 1, 2, 1 on success, leaving the caller's
  // reference, and 1, 0 for an unknown interface, which deletes the variant.
  variant->AddRef();
  nsresult rv = variant->QueryInterface(iid, result);
  variant->Release();
  return rv;
}

constexpr nsCID kVariantCid = {
    0xE42C2739, 0xF0B9, 0x402E, {0xA5, 0xCA, 0xA7, 0xA4, 0x57, 0x14, 0x01, 0x10}};

// The entry of nulls marks the end of the table, here and in the two tables below; the category
// table holds nothing else.
const ModuleClassEntry kClasses[] = {{&kVariantCid, false, nullptr, ConstructVariant},
                                     {nullptr, false, nullptr, nullptr}};
const ModuleContractEntry kContracts[] = {{kVariantContractId, &kVariantCid}, {nullptr, nullptr}};
const ModuleCategoryEntry kCategories[] = {{nullptr, nullptr, nullptr}};
// Version 1, with no module-wide factory getter and no load or unload hook.
const ModuleRecord kRecord = {1, kClasses, kContracts, kCategories, nullptr, nullptr, nullptr};

}  // namespace

namespace qor_platform {

const ModuleRecord& RuntimeModuleRecord() { return kRecord; }

}  // namespace qor_platform
