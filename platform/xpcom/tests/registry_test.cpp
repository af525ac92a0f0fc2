// Module records read by the generic module and the registry: creation by
// contract id and what is refused on the way, the record's hooks and
// factory getters, records that cannot be read, libraries that give no
// module, and the registry's life with the runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "platform/xpcom/contract_ids.h"
#include "platform/xpcom/main_thread.h"
#include "platform/xpcom/module.h"
#include "platform/xpcom/registry.h"
#include "platform/xpcom/variant.h"

namespace {

using namespace xpcom;

// --- a small component, written as a component library writes one ----------

struct IThing : nsISupports {
  static constexpr nsIID kIid = {
      0x5B0C7D2E, 0x1F3A, 0x4C6B, {0x9D, 0x11, 0x2A, 0x7E, 0x40, 0x5C, 0x8B, 0x03}};
  virtual nsresult GetValue(int32_t* value) = 0;

 protected:
  ~IThing() = default;
};

// Things alive now: the constructor adds and the destructor takes away, so an object leaked on a
// failing path shows as a count that is too high.
std::atomic<int> g_live{0};
std::atomic<bool> g_fail_next_allocation{false};
// Shared by all tests of the fixture; SetUp empties it, so each test sees only its own calls.
std::vector<std::string> g_hooks;  // hook calls in order

// Starts with no reference, so whoever makes one must call AddRef before anything that could
// release it.
class Thing final : public IThing {
 public:
  explicit Thing(int32_t value) : value_(value) { ++g_live; }

  // The allocation a test can make fail.
  static void* operator new(size_t size, const std::nothrow_t& nothrow) noexcept {
    // The exchange clears the flag as it reads it, so exactly one allocation fails. Declaring this
    // form in the class also hides the global ones: a Thing can be made only with std::nothrow.
    if (g_fail_next_allocation.exchange(false)) return nullptr;
    return ::operator new(size, nothrow);
  }
  // Hands the memory back to the global heap that the operator above took it from.
  static void operator delete(void* p) { ::operator delete(p); }

  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (iid == IThing::kIid || iid == nsISupports::kIid) {
      // The reference added here belongs to the caller, who has to release what it got.
      AddRef();
      *result = static_cast<IThing*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }
  nsrefcnt AddRef() override { return ++refs_; }
  nsrefcnt Release() override {
    if (--refs_ == 0) {
      // An AddRef and Release pair made during destruction would go 1, 2, 1; from 0 it would go 0,
      // 1, 0 and delete the object a second time.
      refs_ = 1;  // stable while it goes
      delete this;
      return 0;
    }
    return refs_;
  }
  nsresult GetValue(int32_t* value) override {
    *value = value_;
    return NS_OK;
  }

 private:
  ~Thing() { --g_live; }
  std::atomic<nsrefcnt> refs_{0};
  const int32_t value_;
};

// Makes a Thing that holds kValue, so the value read back tells which constructor or factory was
// used.
template <int32_t kValue>
nsresult Construct(nsISupports* outer, REFNSIID iid, void** result) {
  *result = nullptr;
  if (outer) return NS_ERROR_NO_AGGREGATION;
  Thing* thing = new (std::nothrow) Thing(kValue);
  if (!thing) return NS_ERROR_OUT_OF_MEMORY;
  // Holds the object during the query. When the interface is known the count goes 1, 2 and back to
  // 1, the caller's; when it is not, the Release takes it from 1 to 0 and destroys the object.
  thing->AddRef();
  nsresult rv = thing->QueryInterface(iid, result);
  thing->Release();
  return rv;
}

// A factory that makes things of value 7, whatever the class's constructor says.
class SevenFactory final : public nsIFactory {
 public:
  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (iid == nsIFactory::kIid || iid == nsISupports::kIid) {
      AddRef();
      *result = static_cast<nsIFactory*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }
  nsrefcnt AddRef() override { return ++refs_; }
  nsrefcnt Release() override {
    // Kept in a local because the members are gone after the delete.
    nsrefcnt left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  nsresult CreateInstance(nsISupports* outer, REFNSIID iid, void** result) override {
    // Uses the shared constructor, so aggregation, a failed allocation and an unknown interface
    // are answered as they are for a plain Thing.
    return Construct<7>(outer, iid, result);
  }

 private:
  ~SevenFactory() = default;
  std::atomic<nsrefcnt> refs_{0};
};

// The new factory starts with no reference; the one added here passes to the caller, who releases
// it.
nsresult GetSevenFactory(const ModuleRecord&, const ModuleClassEntry&, nsIFactory** result) {
  *result = new SevenFactory();
  (*result)->AddRef();
  return NS_OK;
}

constexpr nsCID kThingCid = {
    0x0E6A1F55, 0x3B1D, 0x4F0A, {0x8C, 0x52, 0x61, 0x0D, 0x9E, 0x2B, 0x47, 0x10}};
constexpr nsCID kSevenCid = {
    0x0E6A1F55, 0x3B1D, 0x4F0A, {0x8C, 0x52, 0x61, 0x0D, 0x9E, 0x2B, 0x47, 0x11}};
// Not a class of kRecord: the tests use it for the class of a second module and for a contract
// whose class its own record lacks.
constexpr nsCID kOtherCid = {
    0x0E6A1F55, 0x3B1D, 0x4F0A, {0x8C, 0x52, 0x61, 0x0D, 0x9E, 0x2B, 0x47, 0x12}};

const char kThingContract[] = QOR_CONTRACT_ID("registry-test-thing;1");
const char kSevenContract[] = QOR_CONTRACT_ID("registry-test-seven;1");

nsresult LoadHook() {
  g_hooks.push_back("load");
  return NS_OK;
}
void UnloadHook() { g_hooks.push_back("unload"); }
// Noted before it fails, so the list shows that the hook was called even though its module is
// refused.
nsresult RefusingLoadHook() {
  g_hooks.push_back("refuse");
  return NS_ERROR_FAILURE;
}
void SecondUnloadHook() { g_hooks.push_back("unload second"); }

// The second class has both a getter and a constructor for 42, so a 7 from it proves that the
// getter is preferred. An entry of nulls ends each of these tables; none carries a length.
const ModuleClassEntry kClasses[] = {{&kThingCid, false, nullptr, Construct<42>},
                                     {&kSevenCid, false, GetSevenFactory, Construct<42>},
                                     {nullptr, false, nullptr, nullptr}};
const ModuleContractEntry kContracts[] = {
    {kThingContract, &kThingCid}, {kSevenContract, &kSevenCid}, {nullptr, nullptr}};
const ModuleCategoryEntry kCategories[] = {{"test-category", "thing", kThingContract},
                                           {nullptr, nullptr, nullptr}};
// 27 is the version read back through ComponentModuleInfo. The null after the tables is the
// module-wide factory getter, so the first class falls back on its constructor.
const ModuleRecord kRecord = {27, kClasses, kContracts, kCategories, nullptr, LoadHook, UnloadHook};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hooks.clear();
    ASSERT_TRUE(qor_platform::StartComponentRuntime());
  }
  void TearDown() override {
    qor_platform::StopComponentRuntime();
    // Checked after the stop, so objects that the runtime itself let go of are counted as gone
    // too.
    EXPECT_EQ(g_live, 0) << "every object made was released";
  }

  // Registers a generic module over the record.
  nsresult Register(const ModuleRecord& record, qor_platform::ComponentModuleInfo* info = nullptr) {
    nsIModule* module = nullptr;
    // Making the module needs no running runtime, so a test can call this after the stop and see
    // the registration alone refused.
    EXPECT_EQ(qor_platform::NewGenericModule(&record, &module), NS_OK);
    nsresult rv = qor_platform::RegisterComponentModule(module, info);
    // Gives up the test's own reference whatever the registration answered; a module that was
    // accepted lives on without it until the stop.
    module->Release();
    return rv;
  }

  // The value of a thing made by contract id, or -1.
  int32_t ValueOf(const char* contract) {
    IThing* thing = nullptr;
    // Every failure becomes -1, so no thing in these tests may hold that value.
    if (qor_platform::CreateComponentInstance(contract, &thing) != NS_OK) return -1;
    int32_t value = -1;
    thing->GetValue(&value);
    thing->Release();
    return value;
  }
};

TEST_F(Registry, CreatesByContractIdAndRefusesWhatItCannotMake) {
  qor_platform::ComponentModuleInfo info;
  ASSERT_EQ(Register(kRecord, &info), NS_OK);
  EXPECT_EQ(info.version, 27u);
  // The ids come in table order, and the closing entry of nulls is counted in none of the tables:
  // two contracts, two classes, one category.
  EXPECT_EQ(info.contract_ids, (std::vector<std::string>{kThingContract, kSevenContract}));
  EXPECT_EQ(info.classes, 2u);
  EXPECT_EQ(info.categories, 1u);

  // Stays alive through all the cases, which is why the live count expected after each one is 1
  // and not 0.
  IThing* outer = new (std::nothrow) Thing(0);
  outer->AddRef();
  // An id that Thing does not answer to: the object is built first and must be destroyed when the
  // query fails.
  const nsIID kRunnable = {0x81B9A110, 0x8940, 0x4B54, {0xAC, 0x0E, 0x30, 0xC1, 0xB4, 0xB5, 0xA3, 0x4B}};
  // clang-format off
  struct {
    const char* what; const char* contract; nsISupports* outer; nsIID iid; bool fail_allocation; nsresult rv;
  } cases[] = {
      {"made",                   kThingContract,                      nullptr, IThing::kIid,      false, NS_OK},
      {"as nsISupports",         kThingContract,                      nullptr, nsISupports::kIid, false, NS_OK},
      {"aggregation refused",    kThingContract,                      outer,   IThing::kIid,      false, 0x80040110},
      {"unknown contract",       QOR_CONTRACT_ID("no-such-thing;1"),  nullptr, IThing::kIid,      false, 0x80040154},
      {"unknown interface",      kThingContract,                      nullptr, kRunnable,         false, 0x80004002},
      {"allocation failure",     kThingContract,                      nullptr, IThing::kIid,      true,  0x8007000E},
      {"no contract id",         nullptr,                             nullptr, IThing::kIid,      false, NS_ERROR_NULL_POINTER},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Set afresh for each case, so only the allocation row meets a failing operator new.
    g_fail_next_allocation = c.fail_allocation;
    // Not null to begin with, so a null found after a failure was really written by the call.
    void* result = reinterpret_cast<void*>(1);
    nsresult rv = qor_platform::CreateComponentInstance(c.contract, c.outer, c.iid, &result);
    EXPECT_EQ(rv, c.rv) << c.what;
    if (NS_SUCCEEDED(rv)) {
      ASSERT_NE(result, nullptr) << c.what;
      // The pointer came back as void*. IThing derives from nsISupports alone, so both share one
      // address and the cast reaches the right Release.
      static_cast<nsISupports*>(result)->Release();
    } else {
      EXPECT_EQ(result, nullptr) << c.what;
    }
    // A thing that was made has been released above, and one whose query failed must have been
    // destroyed inside the call; either leak would give 2.
    EXPECT_EQ(g_live, 1) << c.what << ": only the outer object lives";
  }
  EXPECT_FALSE(g_fail_next_allocation) << "the allocation failure was met";
  // Without this TearDown would find one object alive.
  outer->Release();
}

TEST_F(Registry, FactoryGettersAndHooksOfTheRecord) {
  ASSERT_EQ(Register(kRecord), NS_OK);
  EXPECT_EQ(ValueOf(kThingContract), 42) << "a plain factory over the constructor";
  // The same record entry also names a constructor that would give 42.
  EXPECT_EQ(ValueOf(kSevenContract), 7) << "the class's own factory getter";

  // A module-wide getter serves classes without their own; a second module
  // takes over a contract registered before.
  const ModuleClassEntry classes[] = {{&kOtherCid, false, nullptr, Construct<1>},
                                      {nullptr, false, nullptr, nullptr}};
  // Names a contract that the first module already holds, now under a class whose constructor
  // would give 1.
  const ModuleContractEntry contracts[] = {{kThingContract, &kOtherCid}, {nullptr, nullptr}};
  const ModuleRecord second = {27,      classes,         contracts, kCategories, GetSevenFactory,
                               nullptr, SecondUnloadHook};
  ASSERT_EQ(Register(second), NS_OK);
  // 7 can come only from the second module's getter: the first module's class would give 42 and
  // this class's own constructor 1.
  EXPECT_EQ(ValueOf(kThingContract), 7);
  // The second module does not name this contract, so the first one still serves it.
  EXPECT_EQ(ValueOf(kSevenContract), 7);

  // A load hook that fails refuses its module: its contracts are not taken.
  const ModuleRecord refused = {27,      classes,          contracts, kCategories,
                                nullptr, RefusingLoadHook, UnloadHook};
  EXPECT_EQ(Register(refused), NS_ERROR_FAILURE);

  // Stopped here and not left to TearDown, because the unload hooks run during the stop and their
  // order is checked next.
  ASSERT_TRUE(qor_platform::StopComponentRuntime());
  // The refused module has UnloadHook in its record as well, so a single "unload" also shows that
  // a module whose load hook failed is not unloaded.
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"load", "refuse", "unload second", "unload"}))
      << "each load hook once, unload hooks newest first at the stop";
  // TearDown expects a runtime that it can stop.
  EXPECT_TRUE(qor_platform::StartComponentRuntime());
}

TEST_F(Registry, RefusesRecordsItCannotRead) {
  // No null entry ends this table, so a reader has to give up at kMaxModuleEntries. The five
  // entries beyond the limit are real memory, so a count that goes slightly past it still reads
  // valid entries.
  std::vector<ModuleClassEntry> endless(kMaxModuleEntries + 5,
                                        ModuleClassEntry{&kThingCid, false, nullptr, nullptr});
  const ModuleContractEntry none[] = {{nullptr, nullptr}};
  // Ends properly, but its contract points to a class id that kClasses does not list.
  const ModuleContractEntry stranger[] = {{kThingContract, &kOtherCid}, {nullptr, nullptr}};
  const ModuleRecord records[] = {
      {27, endless.data(), none, kCategories, nullptr, nullptr, nullptr},
      {27, kClasses, stranger, kCategories, nullptr, nullptr, nullptr},
      {27, kClasses, nullptr, kCategories, nullptr, nullptr, nullptr},
  };
  // In order: a class table without an end, a contract for a class that the record lacks, and no
  // contract table at all.
  for (const ModuleRecord& r : records) EXPECT_EQ(Register(r), NS_ERROR_INVALID_ARG);
  // The variant's contract comes from the runtime's own record, registered at the start. The
  // second record refused also named kThingContract, which must not have stayed behind.
  EXPECT_EQ(qor_platform::RegisteredContractIds(), std::vector<std::string>{kVariantContractId})
      << "nothing of them was registered";
}

TEST_F(Registry, LibrariesThatGiveNoModuleAreRefused) {
  // The loader finds it by name, so the load itself succeeds and the missing export is what
  // refuses it.
  const std::string no_module = "libz.so.1";  // a library, but no component
  // clang-format off
  struct { std::string path; const char* why; } cases[] = {
      {"/no/such/libcomponent.so", "cannot load /no/such/libcomponent.so"},
      {no_module,                  "does not export NSGetModule"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(qor_platform::LoadComponentLibrary(c.path, nullptr, &error), NS_ERROR_FACTORY_NOT_LOADED);
    // Both cases answer the same code, so only the text tells them apart. A substring is looked
    // for, since more words may follow.
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST_F(Registry, NothingIsMadeBeforeTheStartOrAfterTheStop) {
  ASSERT_EQ(Register(kRecord), NS_OK);
  EXPECT_EQ(ValueOf(kThingContract), 42);
  ASSERT_TRUE(qor_platform::StopComponentRuntime());
  // Nothing runs any more, so a second stop has nothing to do and says so.
  EXPECT_FALSE(qor_platform::StopComponentRuntime());
  // Starts as a non-null value, to show that the refused creation writes null.
  nsIWritableVariant* variant = reinterpret_cast<nsIWritableVariant*>(1);
  EXPECT_EQ(qor_platform::CreateComponentInstance(kVariantContractId, &variant), NS_ERROR_FAILURE);
  EXPECT_EQ(variant, nullptr);
  EXPECT_EQ(ValueOf(kThingContract), -1);
  EXPECT_EQ(Register(kRecord), NS_ERROR_FAILURE);
  std::string error;
  // The path does not exist, yet the answer is not NS_ERROR_FACTORY_NOT_LOADED as it is while the
  // runtime runs: the stopped runtime decides the result.
  EXPECT_EQ(qor_platform::LoadComponentLibrary("/no/such/lib.so", nullptr, &error), NS_ERROR_FAILURE);
  EXPECT_TRUE(qor_platform::RegisteredContractIds().empty());

  // A new start knows only the runtime's own classes again.
  ASSERT_TRUE(qor_platform::StartComponentRuntime());
  EXPECT_FALSE(qor_platform::StartComponentRuntime()) << "it runs already";
  // kRecord was registered before the stop and is forgotten; a module has to be registered again
  // after each start.
  EXPECT_EQ(ValueOf(kThingContract), -1);
  EXPECT_EQ(qor_platform::CreateComponentInstance(kVariantContractId, &variant), NS_OK);
  // Released while the runtime still runs; TearDown stops it afterwards.
  variant->Release();
}

}  // namespace
