// The component side of a run: libraries loaded through their module entry,
// objects created by contract id, operations called by name through their
// interface's call table with in and out arguments, page callback objects
// whose calls are recorded, and the end that reports and reclaims what
// components still hold.
#include <atomic>
#include <cstdio>

#include "platform/text/code_page.h"
#include "platform/xpcom/main_thread.h"
#include "platform/xpcom/registry.h"
#include "sim/browser/session_internal.h"
#include "sim/browser/utf8_internal.h"

namespace sim_browser {
namespace detail {

namespace {

using namespace xpcom;

// Releases beyond which a reference count is taken to be broken.
constexpr int kMaxReclaimedReferences = 100000;

// Always eight digits: NS_OK becomes "0x00000000". With the terminator that is 11 characters,
// within the 16 of the buffer.
std::string Hex(nsresult rv) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", rv);
  return text;
}

// A reference count for objects made with new. It starts at 0, so the maker must call AddRef
// before lending the object out; otherwise the first AddRef and Release pair of a borrower would
// delete it.
template <typename Base>
class Counted : public Base {
 public:
  nsrefcnt AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // fetch_sub gives the count before the subtraction, hence the -1. The acquire and release
  // ordering makes what other threads wrote before their own Release visible to the thread that
  // deletes. The result is kept in a local because refs_ is gone after the delete.
  nsrefcnt Release() override {
    nsrefcnt left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Protected, so that holders can end the object only through Release; virtual, so that "delete
  // this" runs the derived destructor.
  virtual ~Counted() = default;

 private:
  std::atomic<nsrefcnt> refs_{0};
};

// The outer object offered to test aggregation: nothing but nsISupports.
class OuterObject final : public Counted<nsISupports> {
 public:
  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    if (iid == nsISupports::kIid) {
      // The caller receives a reference of its own and must release it.
      AddRef();
      *result = static_cast<nsISupports*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }
};

}  // namespace

// A page callback: one object per {"callback": name} argument, standing for
// that page function. Components may hold it on any thread and call it on
// the main thread; once the run has let it go (Detach) a call records
// nothing.
class PageCallbackObject final : public Counted<qor_platform::IPageCallback> {
 public:
  PageCallbackObject(Session* session, std::string function, std::string object)
      : session_(session), function_(std::move(function)), object_(std::move(object)) {}

  nsresult QueryInterface(REFNSIID iid, void** result) override {
    if (!result) return NS_ERROR_NULL_POINTER;
    if (iid == qor_platform::IPageCallback::kIid || iid == nsISupports::kIid) {
      AddRef();
      *result = static_cast<qor_platform::IPageCallback*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
  }

  nsresult OnCallback(int32_t zero, int32_t message_type, nsIVariant* data, int32_t user_value,
                      bool* delivered) override {
    // Read once into a local, so that a Detach from another thread cannot make the pointer null
    // between the test and its use.
    Session* session = session_.load(std::memory_order_acquire);
    if (!session) return NS_ERROR_FAILURE;
    if (!session->OnMainThread(
            ("the page callback " + function_ + " (given to \"" + object_ + "\")").c_str()))
      return NS_ERROR_FAILURE;
    session->RecordPageCallback(function_, object_, zero, message_type, data, user_value, delivered);
    // The component gets NS_OK even when the record was turned down for its text or for the limit;
    // that shows in the reports only.
    return NS_OK;
  }

  void Detach() { session_.store(nullptr, std::memory_order_release); }
  const std::string& function() const { return function_; }
  const std::string& object() const { return object_; }

 private:
  std::atomic<Session*> session_;
  const std::string function_;
  const std::string object_;
};

// A page without components succeeds without starting the runtime. components_running_ then stays
// false, as it does when the start is refused, and FinishComponents does not stop a runtime this
// session did not start.
bool Session::StartComponents() {
  if (!page_.components) return true;
  if (!qor_platform::StartComponentRuntime()) {
    Report("the component runtime is running already in this process");
    return false;
  }
  components_running_ = true;
  return true;
}

bool Session::ComponentStep(const Step& s) {
  switch (s.kind) {
    case Step::Kind::kLoad: return LoadComponent(s);
    case Step::Kind::kCreate: return CreateComponent(s);
    case Step::Kind::kInvoke: return InvokeComponent(s);
    case Step::Kind::kRelease: return ReleaseComponent(s);
    default: return false;
  }
}

bool Session::LoadComponent(const Step& s) {
  Json::Value entry(Json::objectValue);
  entry["step"] = static_cast<Json::UInt64>(step_);
  entry["load"] = s.library;
  qor_platform::ComponentModuleInfo info;
  std::string error;
  // The loader takes its path in GBK and its error text is converted back from GBK, while the page
  // and the reports are in UTF-8.
  nsresult rv = qor_platform::LoadComponentLibrary(qor_platform::Utf8ToGbk(s.library), &info, &error);
  entry["result"] = Hex(rv);
  if (NS_SUCCEEDED(rv)) {
    entry["version"] = info.version;
    entry["classes"] = static_cast<Json::UInt64>(info.classes);
    entry["contracts"] = Json::Value(Json::arrayValue);
    for (const std::string& c : info.contract_ids) entry["contracts"].append(c);
  }
  // Logged before the result is judged, so a failed load also has its entry, with the result code
  // but no version or contracts.
  components_log_.append(entry);
  if (NS_FAILED(rv)) {
    Report("step " + std::to_string(step_) + ": " + qor_platform::GbkToUtf8(error));
    return false;
  }
  return true;
}

bool Session::CreateComponent(const Step& s) {
  Json::Value entry(Json::objectValue);
  entry["step"] = static_cast<Json::UInt64>(step_);
  entry["create"] = s.object;
  entry["contract"] = s.contract;
  entry["interface"] = s.interface_name;
  const InterfaceTable* table = FindInterfaceTable(s.interface_name);  // there when the page was read
  OuterObject* outer = nullptr;
  if (s.outer) {
    outer = new OuterObject();
    // The reference held by this function for the length of the creation. A component that refuses
    // aggregation and keeps nothing leaves the count at 1, and the Release below deletes the
    // object.
    outer->AddRef();
  }
  void* object = nullptr;
  // Asking for the table's own interface id matters: the invokers cast this untyped pointer
  // straight to that interface.
  nsresult rv = qor_platform::CreateComponentInstance(s.contract.c_str(), outer, table->iid, &object);
  if (outer) outer->Release();
  entry["result"] = Hex(rv);
  components_log_.append(entry);
  // A refusal is the component's answer, recorded for the page to check.
  if (NS_SUCCEEDED(rv)) component_objects_[s.object] = ComponentObject{table, object};
  return true;
}

bool Session::InvokeComponent(const Step& s) {
  Json::Value entry(Json::objectValue);
  entry["step"] = static_cast<Json::UInt64>(step_);
  entry["invoke"] = s.object;
  entry["method"] = s.method;
  auto it = component_objects_.find(s.object);
  if (it == component_objects_.end()) {
    components_log_.append(entry);
    Report("step " + std::to_string(step_) + ": component object \"" + s.object +
           "\" was not made (its creation failed)");
    return false;
  }
  const InterfaceTable& table = *it->second.table;
  const Operation& op = *table.Find(s.method);  // checked when the page was read
  // One value per argument, in and out alike, so that values[i] always belongs to kinds[i].
  std::vector<ArgValue> values(op.kinds.size());
  // Counts the page's arguments apart from i, since the page gives none for outs. With the kinds
  // in, out, in, the third value takes s.args[1].
  Json::ArrayIndex in = 0;
  for (size_t i = 0; i < op.kinds.size(); ++i) {
    if (IsOut(op.kinds[i])) continue;
    const Json::Value& a = s.args[in++];
    ArgValue& v = values[i];
    switch (op.kinds[i]) {
      case ArgKind::kInUtf16: v.utf16.Assign(qor_platform::Utf8ToUtf16(a.asString())); break;
      case ArgKind::kInUtf8: v.utf8.Assign(a.asString()); break;
      case ArgKind::kInText:
        // A null is remembered apart from the text, so the operation can receive a null pointer as
        // well as an empty string.
        v.null_text = a.isNull();
        if (!v.null_text) v.text = a.asString();
        break;
      case ArgKind::kInInt32: v.int32 = a.asInt(); break;
      case ArgKind::kInBool: v.boolean = a.asBool(); break;
      case ArgKind::kInCallback:
        if (!a.isNull()) {
          auto* callback = new PageCallbackObject(this, a["callback"].asString(), s.object);
          // The run's own reference, given back in FinishComponents. Until then the object
          // outlives the call even if the component does not keep it.
          callback->AddRef();
          page_callback_objects_.push_back(callback);
          v.callback = callback;
        }
        break;
      default: break;
    }
  }
  // The result code is recorded and not judged: a failing operation does not fail the step, and
  // its outs are read all the same.
  nsresult rv = op.invoke(it->second.object, values);
  entry["result"] = Hex(rv);
  Json::Value outs(Json::arrayValue);
  bool fine = true;
  for (size_t i = 0; i < op.kinds.size(); ++i) {
    if (!IsOut(op.kinds[i])) continue;
    Json::Value out;
    // OutValue stands before the && so that it runs for each out even after one has failed; it
    // also releases variants, which would otherwise leak. The number in the text counts outs only,
    // from 1.
    fine = OutValue(op.kinds[i], values[i],
                    table.name + "::" + s.method + " out " + std::to_string(outs.size() + 1), &out) &&
           fine;
    outs.append(out);
  }
  entry["out"] = outs;
  components_log_.append(entry);
  return fine;
}

// Turns one out value into JSON. When the value is refused, the reason is reported and *out stays
// null, so the list of outs keeps its length and order.
bool Session::OutValue(ArgKind kind, ArgValue& v, const std::string& where, Json::Value* out) {
  const std::string at = "step " + std::to_string(step_) + ": ";
  switch (kind) {
    case ArgKind::kOutUtf16:
      // Checked before the conversion, because an unpaired surrogate has no valid form in UTF-8.
      if (!IsValidUtf16(v.utf16.View())) {
        Report(at + where + " is not UTF-16 (an unpaired surrogate)");
        return false;
      }
      *out = qor_platform::Utf16ToUtf8(v.utf16.View());
      return true;
    case ArgKind::kOutUtf8: {
      std::string text(v.utf8.View());
      if (!IsValidUtf8(text)) {
        Report(at + where + " is not UTF-8");
        return false;
      }
      *out = text;
      return true;
    }
    case ArgKind::kOutInt32: *out = v.int32; return true;
    case ArgKind::kOutBool: *out = v.boolean; return true;
    case ArgKind::kOutVariant: {
      // No variant is a valid answer and is recorded as null.
      if (!v.variant) return true;
      bool fine = true;
      uint16_t type = VTYPE_EMPTY;
      nsACString text;
      // A variant of another type, or one whose getter fails, is recorded as null without a
      // report.
      if (v.variant->GetDataType(&type) == NS_OK && type == VTYPE_UTF8STRING &&
          v.variant->GetAsAUTF8String(text) == NS_OK) {
        std::string bytes(text.View());
        if (IsValidUtf8(bytes)) {
          *out = bytes;
        } else {
          Report(at + where + " holds text that is not UTF-8");
          fine = false;
        }
      }
      // The operation handed over a reference with the variant, so it is released whatever became
      // of its text.
      v.variant->Release();
      v.variant = nullptr;
      return fine;
    }
    default: return true;
  }
}

bool Session::ReleaseComponent(const Step& s) {
  Json::Value entry(Json::objectValue);
  entry["step"] = static_cast<Json::UInt64>(step_);
  entry["release"] = s.object;
  auto it = component_objects_.find(s.object);
  if (it == component_objects_.end()) {
    components_log_.append(entry);
    Report("step " + std::to_string(step_) + ": component object \"" + s.object +
           "\" was not made (its creation failed)");
    return false;
  }
  // The stored pointer is untyped; the table's function casts it through its real interface to
  // reach nsISupports.
  nsISupports* object = it->second.table->as_supports(it->second.object);
  // Taken out of the map before the Release, so that FinishComponents cannot release it a second
  // time and a later step cannot use it.
  component_objects_.erase(it);
  nsrefcnt left = object->Release();
  entry["references_left"] = left;
  components_log_.append(entry);
  // Whatever still holds it is the component's own; it cannot be looked at
  // again safely, so it is only reported.
  if (left != 0) {
    Report("step " + std::to_string(step_) + ": component object \"" + s.object + "\" still has " +
           std::to_string(left) + " references once the page let it go");
    return false;
  }
  return true;
}

// Adds one call to callbacks_, the list that scripted callbacks are kept in too, marked as coming
// from a component. Text that is not UTF-8 or a full list is reported instead, and then neither
// the list nor page_callbacks_ changes.
void Session::RecordPageCallback(const std::string& function, const std::string& object, int32_t zero,
                                 int32_t message_type, nsIVariant* data, int32_t user_value,
                                 const bool* delivered) {
  Json::Value text;  // null without a variant or with an empty one
  if (data) {
    uint16_t type = VTYPE_EMPTY;
    nsACString bytes;
    if (data->GetDataType(&type) == NS_OK && type == VTYPE_UTF8STRING &&
        data->GetAsAUTF8String(bytes) == NS_OK) {
      std::string utf8(bytes.View());
      if (!IsValidUtf8(utf8)) {
        Report("the page callback " + function + " (given to \"" + object +
               "\") was handed a variant whose text is not UTF-8");
        return;
      }
      text = utf8;
    }
  }
  if (callbacks_.size() >= kMaxCallbacks) {
    Report("the page callback " + function + ": more than " + std::to_string(kMaxCallbacks) +
           " callbacks");
    return;
  }
  Callback c;
  c.from_component = true;
  c.function = function;
  c.object = object;
  c.args = Json::Value(Json::arrayValue);
  // The order of OnCallback's parameters: a call with 0, 5, the text "x" and 7 is listed as [0, 5,
  // "x", 7].
  c.args.append(zero);
  c.args.append(message_type);
  c.args.append(text);
  c.args.append(user_value);
  // With a null pointer the record keeps its default.
  if (delivered) c.delivered = *delivered;
  callbacks_.push_back(std::move(c));
  ++page_callbacks_;
}

void Session::FinishComponents() {
  // Also makes a second call do nothing, since the flag is cleared below.
  if (!components_running_) return;
  // What the page still holds, then what components hold beyond it: reported
  // and reclaimed while their libraries are loaded.
  for (auto& [name, o] : component_objects_) {
    xpcom::nsISupports* object = o.table->as_supports(o.object);
    // Gives back the page's reference. If the component holds two more, this returns 2, the report
    // says 2, and the loop below releases twice to reach 0.
    nsrefcnt left = object->Release();
    if (left == 0) continue;
    Report("component object \"" + name + "\" still has " + std::to_string(left) +
           " references at the end, once the page let it go");
    // The bound ends the loop for an object whose Release never comes down to 0.
    for (int i = 0; left > 0 && i < kMaxReclaimedReferences; ++i) left = object->Release();
  }
  component_objects_.clear();
  // Comes after the objects are released, since their Release runs code in the libraries, and
  // before the callbacks are counted, so that references dropped during the stop are not reported.
  qor_platform::StopComponentRuntime();
  components_running_ = false;
  // Every holder of a callback is gone with its library.
  for (PageCallbackObject* callback : page_callback_objects_) {
    // Detached before the Release, so that a call by a remaining holder fails instead of recording
    // into a run that is over.
    callback->Detach();
    nsrefcnt left = callback->Release();
    // At 0 the Release has deleted the callback, so its names must not be read any more.
    if (left == 0) continue;
    Report("the page callback " + callback->function() + " (given to \"" + callback->object() +
           "\") is still held " + std::to_string(left) + " times by components at the end");
    for (int i = 0; left > 0 && i < kMaxReclaimedReferences; ++i) left = callback->Release();
  }
  page_callback_objects_.clear();
}

}  // namespace detail
}  // namespace sim_browser
