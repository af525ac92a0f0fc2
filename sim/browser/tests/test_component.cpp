// The test component: a small component library, written as the browser
// components are (a static module record, NSGetModule over the generic
// module, a factory that refuses aggregation and reports a failed
// allocation), that drives the simulator's component side: strings both ways,
// a variant made by contract id, the simple argument kinds, callbacks
// dispatched to the main thread from a worker thread, and misbehaviours.
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/xpcom/main_thread.h"
#include "platform/xpcom/module.h"
#include "platform/xpcom/registry.h"
#include "platform/xpcom/runnable.h"
#include "sim/browser/tests/test_component.h"

namespace {

using namespace xpcom;
using test_component::ISimTestComponent;

std::atomic<bool> g_fail_next_allocation{false};
qor_platform::IPageCallback* g_kept_callback = nullptr;  // kKeepCallback's, never released

// One delivery to the page, as a component hands a worker's answer over:
// it holds the callback while it waits and calls it on the main thread with
// a variant made there.
class CallbackTask : public nsRunnable {
 public:
  CallbackTask(qor_platform::IPageCallback* callback, int32_t type, std::string text, int32_t user_value)
      : callback_(callback), type_(type), text_(std::move(text)), user_value_(user_value) {
    if (callback_) callback_->AddRef();
  }

  nsresult Run() override {
    if (!callback_) return NS_OK;
    nsIWritableVariant* variant = nullptr;
    nsresult rv = qor_platform::CreateComponentInstance(kVariantContractId, &variant);
    if (NS_FAILED(rv)) return rv;
    variant->SetAsAUTF8String(text_);
    callback_->OnCallback(0, type_, variant, user_value_, &delivered_);
    variant->Release();
    return NS_OK;
  }

 protected:
  ~CallbackTask() override {
    if (callback_) callback_->Release();
  }

 private:
  qor_platform::IPageCallback* const callback_;
  const int32_t type_;
  const nsACString text_;
  const int32_t user_value_;
  bool delivered_ = true;
};

void Deliver(qor_platform::IPageCallback* callback, int32_t type, std::string text, int32_t user_value) {
  CallbackTask* task = new CallbackTask(callback, type, std::move(text), user_value);
  task->AddRef();
  NS_DispatchToMainThread(task, NS_DISPATCH_NORMAL);
  task->Release();
}

class TestComponent final : public ISimTestComponent {
 public:
  // The allocation that FailNextCreation makes fail.
  static void* operator new(size_t size, const std::nothrow_t& nothrow) noexcept {
    if (g_fail_next_allocation.exchange(false)) return nullptr;
    return ::operator new(size, nothrow);
  }
  static void operator delete(void* p) { ::operator delete(p); }

  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    if (iid == ISimTestComponent::kIid || iid == nsISupports::kIid) {
      AddRef();
      *result = static_cast<ISimTestComponent*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }
  nsrefcnt AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  nsrefcnt Release() override {
    nsrefcnt left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      refs_ = 1;  // stable while it goes
      delete this;
    }
    return left;
  }

  nsresult Echo(const nsAString& text, nsAString& copy, int32_t* units) override {
    // Read as the components do: the units into a zero-filled buffer of one more.
    std::vector<char16_t> buffer(text.Length() + 1, u'\0');
    std::copy(text.BeginReading(), text.BeginReading() + text.Length(), buffer.begin());
    copy.Assign(buffer.data(), text.Length());
    *units = static_cast<int32_t>(text.Length());
    return NS_OK;
  }

  nsresult Greeting(nsAString& text) override {
    text.Assign(test_component::kGreeting);
    return NS_OK;
  }

  nsresult MakeVariant(const nsACString& text, nsIVariant** variant) override {
    nsIWritableVariant* writable = nullptr;
    nsresult rv = qor_platform::CreateComponentInstance(kVariantContractId, &writable);
    if (NS_FAILED(rv)) return rv;
    writable->SetAsAUTF8String(text);
    *variant = writable;  // the caller's reference
    return NS_OK;
  }

  nsresult Mix(int32_t number, bool flag, const char* text, int32_t* twice, bool* negated,
               nsACString& described) override {
    *twice = static_cast<int32_t>(static_cast<uint32_t>(number) * 2u);
    *negated = !flag;
    described.Assign(text ? "text:" + std::string(text) : std::string("null"));
    return NS_OK;
  }

  nsresult StartWorker(int32_t count, qor_platform::IPageCallback* callback,
                       int32_t user_value) override {
    if (count < 0 || count > 100000) return NS_ERROR_INVALID_ARG;
    Join();
    if (callback) callback->AddRef();  // the worker's, until it has handed every task over
    worker_ = std::thread([count, callback, user_value] {
      for (int32_t i = 0; i < count; ++i)
        Deliver(callback, 0, u8"{\"n\":" + std::to_string(i) + u8",\"text\":\"中文𠮷\"}\n", user_value);
      if (callback) callback->Release();
    });
    return NS_OK;
  }

  nsresult FailNextCreation() override {
    g_fail_next_allocation = true;
    return NS_OK;
  }

  nsresult Misbehave(int32_t what, qor_platform::IPageCallback* callback) override {
    switch (what) {
      case test_component::kCallFromWorker: {
        if (!callback) return NS_ERROR_INVALID_ARG;
        bool delivered = true;
        std::thread([&] { callback->OnCallback(0, 0, nullptr, 0, &delivered); }).join();
        return NS_OK;
      }
      case test_component::kNotUtf8: Deliver(callback, 0, "\xC4\xE3\xBA\xC3", 0); return NS_OK;  // GBK
      case test_component::kKeepSelf: AddRef(); return NS_OK;
      case test_component::kKeepCallback:
        if (!callback) return NS_ERROR_INVALID_ARG;
        callback->AddRef();
        g_kept_callback = callback;
        return NS_OK;
      default: return NS_ERROR_INVALID_ARG;
    }
  }

 private:
  ~TestComponent() { Join(); }
  void Join() {
    if (worker_.joinable()) worker_.join();
  }

  std::atomic<nsrefcnt> refs_{0};
  std::thread worker_;
};

nsresult ConstructTestComponent(nsISupports* outer, REFNSIID iid, void** result) {
  *result = nullptr;
  if (outer) return NS_ERROR_NO_AGGREGATION;
  TestComponent* component = new (std::nothrow) TestComponent();
  if (!component) return NS_ERROR_OUT_OF_MEMORY;
  component->AddRef();
  nsresult rv = component->QueryInterface(iid, result);
  component->Release();
  return rv;
}

const ModuleClassEntry kClasses[] = {{&ISimTestComponent::kIid, false, nullptr, ConstructTestComponent},
                                     {nullptr, false, nullptr, nullptr}};
const ModuleContractEntry kContracts[] = {{test_component::kContractId, &ISimTestComponent::kIid},
                                          {nullptr, nullptr}};
const ModuleCategoryEntry kCategories[] = {{nullptr, nullptr, nullptr}};
const ModuleRecord kRecord = {
    test_component::kModuleVersion, kClasses, kContracts, kCategories, nullptr, nullptr, nullptr};

}  // namespace

QOR_COMPONENT_EXPORT nsresult NSGetModule(nsISupports*, const char*, nsIModule** result) {
  return qor_platform::NewGenericModule(&kRecord, result);
}
