// The generic module: a record's classes made through their factories. A
// class without a factory getter of its own (or of the module) is made by a
// plain factory over its constructor.
#include <atomic>
#include <new>

#include "platform/xpcom/module.h"
#include "platform/xpcom/runtime_internal.h"

namespace {

using namespace xpcom;

// Turns a static module record into objects that create its classes. NewGenericModule wraps the
// record in a reference-counted module, whose GetClassObject finds the class entry and obtains a
// factory from a getter or, without one, from the entry's constructor. The caller then uses that
// factory's CreateInstance to make objects. CountRecordEntries bounds the walk over the record's
// lists, which are ended by a null field rather than a stored length.
class ConstructorFactory final : public nsIFactory {
 public:
  explicit ConstructorFactory(ConstructorFunc constructor) : constructor_(constructor) {}

  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    if (iid == nsIFactory::kIid || iid == nsISupports::kIid) {
      AddRef();
      *result = static_cast<nsIFactory*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }
  nsrefcnt AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  nsrefcnt Release() override {
    // Acquire-release order makes other threads' earlier writes to the object visible to the
    // thread that deletes it.
    nsrefcnt left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  nsresult CreateInstance(nsISupports* outer, REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    nsresult rv = constructor_(outer, iid, result);
    // A constructor that fails after storing a pointer must not leave it for the caller to use.
    if (NS_FAILED(rv)) *result = nullptr;
    return rv;
  }

 private:
  // Private, so that the object can only live on the heap and end through Release.
  ~ConstructorFactory() = default;
  const ConstructorFunc constructor_;
  std::atomic<nsrefcnt> refs_{0};
};

// Borrows the record without copying or freeing it, so the record must outlive the module and
// every reference to it.
class GenericModule final : public nsIModule {
 public:
  explicit GenericModule(const ModuleRecord* record) : record_(record) {}

  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    if (iid == nsIModule::kIid || iid == nsISupports::kIid) {
      AddRef();
      *result = static_cast<nsIModule*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }
  nsrefcnt AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  nsrefcnt Release() override {
    nsrefcnt left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  nsresult GetClassObject(const nsCID& cid, REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    qor_platform::RecordCounts counts;
    // Counts all three lists, so a missing or unended contract or category list also refuses every
    // class of the record.
    if (!qor_platform::CountRecordEntries(*record_, &counts)) return NS_ERROR_FACTORY_NOT_REGISTERED;
    const ModuleClassEntry* entry = nullptr;
    // The first entry with a matching id wins; later duplicates are not reached.
    for (size_t i = 0; i < counts.classes && !entry; ++i)
      if (*record_->classes[i].cid == cid) entry = &record_->classes[i];
    if (!entry) return NS_ERROR_FACTORY_NOT_REGISTERED;

    nsIFactory* factory = nullptr;
    // The entry's own getter takes precedence over the module-wide one.
    FactoryGetterFunc getter = entry->factory_getter ? entry->factory_getter : record_->factory_getter;
    if (getter) {
      nsresult rv = getter(*record_, *entry, &factory);
      if (NS_FAILED(rv)) return rv;
      if (!factory) return NS_ERROR_FAILURE;
    } else {
      if (!entry->constructor) return NS_ERROR_FACTORY_NOT_REGISTERED;
      factory = new (std::nothrow) ConstructorFactory(entry->constructor);
      if (!factory) return NS_ERROR_OUT_OF_MEMORY;
      // A new factory starts at 0 references; this gives it the one that a getter's factory is
      // expected to arrive with, so both paths share the Release below.
      factory->AddRef();
    }
    nsresult rv = factory->QueryInterface(iid, result);
    // Drops the local reference. For a constructor factory the count goes 1, 2 after a successful
    // query, then 1, held by the caller; if the query fails it goes from 1 to 0 and the factory is
    // deleted.
    factory->Release();
    return rv;
  }

  const ModuleRecord* GetRecord() override { return record_; }

 private:
  ~GenericModule() = default;
  const ModuleRecord* const record_;
  std::atomic<nsrefcnt> refs_{0};
};

// A list's entries before its end entry, or kMaxModuleEntries + 1 without one.
template <typename Entry, typename IsEnd>
size_t CountEntries(const Entry* list, IsEnd is_end) {
  // The bound is inclusive so that a list of exactly kMaxModuleEntries entries can still show its
  // end entry at that index.
  for (size_t i = 0; i <= kMaxModuleEntries; ++i)
    if (is_end(list[i])) return i;
  return kMaxModuleEntries + 1;
}

}  // namespace

namespace qor_platform {

bool CountRecordEntries(const ModuleRecord& record, RecordCounts* counts) {
  // An empty list still needs its end entry; a null list fails here and leaves the counts
  // untouched.
  if (!record.classes || !record.contracts || !record.categories) return false;
  counts->classes = CountEntries(record.classes, [](const ModuleClassEntry& e) { return !e.cid; });
  counts->contracts =
      CountEntries(record.contracts, [](const ModuleContractEntry& e) { return !e.contract_id; });
  counts->categories =
      CountEntries(record.categories, [](const ModuleCategoryEntry& e) { return !e.category; });
  return counts->classes <= kMaxModuleEntries && counts->contracts <= kMaxModuleEntries &&
         counts->categories <= kMaxModuleEntries;
}

nsresult NewGenericModule(const ModuleRecord* record, nsIModule** result) {
  if (!result) return NS_ERROR_NULL_POINTER;
  *result = nullptr;
  if (!record) return NS_ERROR_NULL_POINTER;
  auto* module = new (std::nothrow) GenericModule(record);
  if (!module) return NS_ERROR_OUT_OF_MEMORY;
  // The caller receives this first reference and must release it.
  module->AddRef();
  *result = module;
  return NS_OK;
}

}  // namespace qor_platform
