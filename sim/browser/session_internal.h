// The state of one run of the browser simulator, which the browser
// functions handed to the plug-in reach through Session::Current(). One
// session at a time has a plug-in loaded in the process.
//
// Threads: everything runs on the thread that made the session, the
// browser's main thread, which is the plug-in thread, the runtime's UI
// thread and the component runtime's main thread. A browser function (or a
// page callback object) called from another thread touches nothing but the
// report list (guarded by its own mutex) and fails.
//
// Ownership: the session owns the loaded library, the page windows, the
// browser's objects (the page's window and location objects), the memory it
// hands out and the references it holds on the plug-in's objects; for
// components, one reference to each object the page made and to each page
// callback object it handed out (the component runtime owns the libraries). Whatever
// the plug-in still holds at shutdown is reported and then reclaimed, before
// the library is unloaded, so that a misbehaving plug-in fails the run and
// never crashes it.
#pragma once

#include <jsoncpp/json/json.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/npapi/tables.h"
#include "platform/win/types.h"
#include "platform/win/window_types.h"
#include "platform/xpcom/types.h"
#include "platform/xpcom/variant.h"
#include "sim/browser/call_table.h"
#include "sim/browser/page.h"

namespace sim_browser {
namespace detail {

// Callbacks of the page recorded at most: scripts and components' calls.
constexpr size_t kMaxCallbacks = 1 << 20;
// Reports kept at most; a plug-in or component that misbehaves in a loop
// (from any thread) cannot grow the list beyond them.
constexpr size_t kMaxReports = 1000;

// One embedding: the description's embed and what the browser keeps of it.
struct EmbedState {
  const Embed* embed = nullptr;
  npapi::NPP_t npp{};
  npapi::NPWindow window{};
  win::HWND hwnd = nullptr;               // the page window
  npapi::NPObject* scriptable = nullptr;  // one reference the browser holds
  bool open = false;   // from NPP_New until NPP_Destroy has returned: its handle is valid
  bool alive = false;  // NPP_New succeeded, not destroyed yet
  // The attributes as NPP_New gets them (pointers into the embed).
  std::vector<char*> argn, argv;
};

// One callback of the page, in order: a script the plug-in had evaluated,
// or a component's call of a page callback object.
struct Callback {
  std::string embed;
  std::string element;
  std::string script;
  // A component's call:
  bool from_component = false;
  std::string function;   // the page function the callback object stands for
  std::string object;     // the component object it was handed to
  Json::Value args;       // [0, message type, the variant's UTF-8 text or null, user value]
  Json::Value delivered;  // the value of the flag it pointed to; null without one
};

// A component object the page made, with the call table of its interface.
struct ComponentObject {
  const InterfaceTable* table = nullptr;
  void* object = nullptr;  // the interface pointer; one reference
};

class PageCallbackObject;

// What the browser knows of a live object.
struct ObjectRecord {
  npapi::NPP npp = nullptr;
  uint32_t browser_refs = 0;  // references the browser itself holds
};

// A URL request waiting for the next pump.
struct Download {
  EmbedState* embed = nullptr;
  std::string url;
  void* notify = nullptr;
  int serial = 0;  // its entry in the downloads record, from 1
  // The scripted failure it meets, chosen when it was asked for.
  bool fails = false;
  UrlFailure failure;
};

class Session {
 public:
  Session(PageDescription page, std::string out_dir);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session whose plug-in is loaded; null when none.
  static Session* Current();

  // --- the run (session.cpp) -------------------------------------------------
  // Loads the plug-in, checks its MIME type, starts it and creates every
  // embed. False (with a report) when the run cannot go on.
  bool Start();
  // Destroys what is left, shuts the plug-in down, reports and reclaims what
  // it leaked, unloads it and restores the environment. Runs once.
  void Finish();
  // One step; false when the step could not be carried out (reported).
  bool RunStep(const Step& step);
  bool RunSteps();

  // --- reports (any thread) --------------------------------------------------
  void Report(const std::string& text);
  std::vector<std::string> Reports() const;
  // True on the main thread; otherwise reports the call of `function`.
  bool OnMainThread(const char* function);

  // --- memory, identifiers, objects, variants (objects.cpp) ------------------
  void* MemAlloc(uint32_t size);
  // Frees memory MemAlloc gave; other pointers are reported, never freed.
  void MemFree(void* p, const char* who);
  void* MemCopy(const std::string& text);  // zero-ended copy, null when none can be had
  npapi::NPIdentifier Identifier(const std::string& name);
  const std::string* NameOf(npapi::NPIdentifier id) const;
  npapi::NPObject* CreateObject(npapi::NPP npp, npapi::NPClass* cls);
  bool IsAlive(npapi::NPObject* object) const;
  // The plug-in's retain and release, checked.
  npapi::NPObject* Retain(npapi::NPObject* object, const char* who);
  void Release(npapi::NPObject* object, const char* who);
  // The browser takes over one reference of a live object, or gives up one
  // it holds.
  void Adopt(npapi::NPObject* object);
  void ReleaseOwn(npapi::NPObject* object);
  // Frees what a variant holds (string memory, an object reference) and voids it.
  void ReleaseVariant(npapi::NPVariant* variant, const char* who);
  // The plug-in's remaining objects and memory: reported, then reclaimed.
  void ReclaimLeaks();

  // --- the page's own objects (page_objects.cpp) -----------------------------
  // The window object, made on first use; the caller gets a reference.
  npapi::NPObject* WindowObject();
  // A property of an object through its class; result is the caller's.
  bool GetProperty(npapi::NPObject* object, npapi::NPIdentifier name, npapi::NPVariant* result,
                   const char* who);
  bool SetProperty(npapi::NPObject* object, npapi::NPIdentifier name, const npapi::NPVariant* value,
                   const char* who);
  const std::string& address() const { return page_.address; }
  // Gives up the browser's references to the page objects.
  void ReleasePageObjects();

  // --- embeds ----------------------------------------------------------------
  EmbedState* EmbedOf(npapi::NPP npp);
  EmbedState* EmbedNamed(const std::string& id);
  win::HWND frame() const { return frame_; }

  // --- script (script_calls.cpp) ---------------------------------------------
  bool Evaluate(npapi::NPP npp, npapi::NPObject* object, const npapi::NPString* script,
                npapi::NPVariant* result);
  // Invokes a method on the embed's scriptable object with JSON arguments;
  // *result gets {"ok", "type", "result"}. False (reported) when the object
  // cannot be reached or answers a string that is not UTF-8.
  bool Call(const std::string& embed, const std::string& method, const Json::Value& args,
            Json::Value* result);
  // The embed's scriptable object, asked for once (NPP_GetValue 15); null, reported, when it has none.
  npapi::NPObject* Scriptable(EmbedState& e);
  // callbacks.json: [{"embed", "element", "script"} or {"callback", "object", "args", "delivered"}].
  Json::Value CallbacksJson() const;

  // --- components (component_steps.cpp) ---------------------------------------
  // Starts the component runtime for a page with component steps; false
  // (reported) when it runs already.
  bool StartComponents();
  bool ComponentStep(const Step& step);
  // Lets go of the page's objects (reporting and reclaiming references
  // left), stops the runtime, and reclaims the page's callback objects.
  void FinishComponents();
  // A component's call of a page callback object, on the main thread.
  void RecordPageCallback(const std::string& function, const std::string& object, int32_t zero,
                          int32_t message_type, xpcom::nsIVariant* data, int32_t user_value,
                          const bool* delivered);

  // --- downloads (downloads.cpp) ---------------------------------------------
  npapi::NPError RequestUrl(npapi::NPP npp, const char* url, const char* target, void* notify);
  // Delivers every request queued before this call.
  void DeliverDownloads();
  int notified() const { return notified_; }

  // --- input, pumping, pictures (page_input.cpp, pump.cpp, snapshot.cpp) -----
  bool Mouse(const Step& step);
  bool Key(const Step& step);
  bool Pump(const Step& step);
  bool Snapshot(const std::string& embed, const std::string& file);

  // --- records (records.cpp) -------------------------------------------------
  // results.json: {"ok", "reports", "plugin", "embeds", "calls", "downloads", "components"}.
  Json::Value Results() const;
  bool WriteRecords();
  const std::string& out_dir() const { return out_dir_; }

  // The browser's table, for NP_Initialize (npn_functions.cpp).
  static npapi::NPNetscapeFuncs BrowserFunctions();

 private:
  bool LoadPlugin();
  bool CreateEmbed(EmbedState& e);
  void DestroyEmbed(EmbedState& e);
  void DropPending(const EmbedState& e);
  bool Resize(EmbedState& e, const PageRect& rect);
  npapi::NPError SetWindow(EmbedState& e);
  void DeliverOne(const Download& d);
  Json::Value& EmbedLog(const EmbedState& e) { return embed_log_[e.embed->id]; }
  void Deallocate(npapi::NPObject* object);
  bool LoadComponent(const Step& s);
  bool CreateComponent(const Step& s);
  bool InvokeComponent(const Step& s);
  bool ReleaseComponent(const Step& s);
  // The value of an out argument for the record; false (reported) when it is
  // not what its kind promises.
  bool OutValue(ArgKind kind, ArgValue& value, const std::string& where, Json::Value* out);

  PageDescription page_;
  std::string out_dir_;
  win::DWORD main_thread_;
  bool started_ = false;
  bool finished_ = false;

  mutable std::mutex reports_mutex_;
  std::vector<std::string> reports_;

  // The plug-in.
  win::HMODULE module_ = nullptr;
  npapi::NP_ShutdownFunc shutdown_ = nullptr;
  npapi::NPPluginFuncs plugin_{};
  npapi::NPNetscapeFuncs browser_{};
  bool initialized_ = false;
  std::vector<std::pair<std::string, std::string>> saved_environment_;
  std::vector<bool> had_environment_;

  // Windows and embeds, in description order.
  win::HWND frame_ = nullptr;
  std::deque<EmbedState> embeds_;

  // Memory, identifiers, objects.
  std::unordered_map<void*, uint32_t> allocations_;
  uint64_t allocated_bytes_ = 0;
  std::deque<std::string> identifier_names_;  // an identifier is the address of its name
  std::unordered_map<std::string, npapi::NPIdentifier> identifiers_;
  std::unordered_set<npapi::NPIdentifier> identifier_ids_;
  std::unordered_map<npapi::NPObject*, ObjectRecord> objects_;
  npapi::NPObject* window_object_ = nullptr;

  // Components.
  bool components_running_ = false;
  std::map<std::string, ComponentObject> component_objects_;
  std::vector<PageCallbackObject*> page_callback_objects_;  // one reference each
  Json::Value components_log_{Json::arrayValue};
  int page_callbacks_ = 0;  // of components, recorded in callbacks_

  // Script, downloads, records.
  std::vector<Callback> callbacks_;
  int scripts_ = 0;  // evaluated, recorded in callbacks_
  std::vector<Download> pending_;
  int download_serial_ = 0;
  int notified_ = 0;
  std::vector<UrlFailure> failures_;  // times count down as they are used
  std::set<win::HWND> painted_;       // windows the pump saw painted
  Json::Value plugin_log_{Json::objectValue};
  Json::Value embed_log_{Json::objectValue};
  Json::Value calls_{Json::arrayValue};
  std::deque<Json::Value> downloads_;  // a deque: entries stay put while the plug-in asks for more
  size_t step_ = 0;                    // the step running, from 1
  bool clock_changed_ = false;         // by a step: the tick clock is reset at the end
  // Mouse buttons held down (MK_ flags) between steps.
  win::UINT buttons_ = 0;
};

}  // namespace detail
}  // namespace sim_browser
