// The run: loading the plug-in, its embeds and their windows, the steps, and
// the shutdown that reports and reclaims what the plug-in left behind.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/gdi/gdi_types.h"
#include "platform/text/code_page.h"
#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/resource.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"
#include "sim/browser/session_internal.h"

namespace sim_browser {
namespace detail {

using namespace npapi;

namespace {

// Taken in Start and cleared in Finish. Atomic because a browser function may look it up from
// another thread; the acquire load pairs with the stores.
std::atomic<Session*> g_current{nullptr};

constexpr char kFrameClass[] = "SimBrowserFrame";
constexpr char kPageClass[] = "SimBrowserPage";

win::LRESULT PageProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// The page's background and each embed's page window: white, as a page shows.
void RegisterClasses() {
  for (const char* name : {kFrameClass, kPageClass}) {
    win::WNDCLASS wc{};
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = PageProc;
    // Win32 takes a system colour index plus one in place of a brush handle; the one keeps index 0
    // from reading as no brush.
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<uintptr_t>(gdi::COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    win::RegisterClass(&wc);  // once a process; a second time only fails
  }
}

// Folds ASCII letters only, independent of the locale, and leaves the bytes of multi-byte
// characters alone. MIME types are compared in this form.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

// The thread that constructs the session becomes its main thread. Each state points into
// page_.embeds, so that list must not change afterwards. The plug-in's handles are addresses
// inside embeds_, a deque, whose elements stay put as more are appended.
Session::Session(PageDescription page, std::string out_dir)
    : page_(std::move(page)), out_dir_(std::move(out_dir)), main_thread_(win::GetCurrentThreadId()) {
  failures_ = page_.failures;
  for (const Embed& e : page_.embeds) {
    embeds_.emplace_back();
    embeds_.back().embed = &e;
  }
}

Session::~Session() { Finish(); }

Session* Session::Current() { return g_current.load(std::memory_order_acquire); }

void Session::Report(const std::string& text) {
  std::lock_guard<std::mutex> lock(reports_mutex_);
  // Reports past the limit are dropped silently. The first ones are kept, and a single one is
  // enough to make the results not ok.
  if (reports_.size() < kMaxReports) reports_.push_back(text);
}

std::vector<std::string> Session::Reports() const {
  // The copy is made under the lock, so the caller can walk it while other threads go on
  // reporting.
  std::lock_guard<std::mutex> lock(reports_mutex_);
  return reports_;
}

bool Session::OnMainThread(const char* function) {
  if (win::GetCurrentThreadId() == main_thread_) return true;
  Report(std::string(function) + " was called from another thread than the browser's (thread " +
         std::to_string(win::GetCurrentThreadId()) + ")");
  return false;
}

// The handle is only compared by address, not read, so a stale or invented pointer simply finds
// nothing. The test is on open and not alive, because the plug-in may use its handle while NPP_New
// is still running.
EmbedState* Session::EmbedOf(NPP npp) {
  if (!npp) return nullptr;
  for (EmbedState& e : embeds_)
    if (&e.npp == npp && e.open) return &e;
  return nullptr;
}

// Finds embeds that were destroyed or never came up too, so callers check alive themselves. With a
// repeated id the first embed wins.
EmbedState* Session::EmbedNamed(const std::string& id) {
  for (EmbedState& e : embeds_)
    if (e.embed->id == id) return &e;
  return nullptr;
}

bool Session::Start() {
  if (started_) return false;
  // Stays set when a later stage fails, so that Finish still undoes whatever was set up by then,
  // such as the environment.
  started_ = true;
  if (win::GetCurrentThreadId() != main_thread_) {
    Report("the session was started on another thread than the one that made it");
    return false;
  }
  Session* none = nullptr;
  // Takes the slot only if it is empty, in one atomic step, so two sessions cannot both win it.
  if (!g_current.compare_exchange_strong(none, this)) {
    Report("another browser session is running in this process");
    // Nothing has been set up yet: Finish has nothing to undo, and Start may be tried again once
    // the other session is gone.
    started_ = false;
    return false;
  }
  // Set before the plug-in is loaded, so that its load-time code already sees these values. The
  // separate flag tells a variable that was unset from one that was empty, since both are saved as
  // an empty string.
  for (const auto& [name, value] : page_.environment) {
    const char* old = getenv(name.c_str());
    saved_environment_.emplace_back(name, old ? old : "");
    had_environment_.push_back(old != nullptr);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::string out = qor_platform::Utf8ToGbk(out_dir_);
  if (!win::CreateDirectory(out) && win::GetLastError() != win::ERROR_ALREADY_EXISTS) {
    Report("cannot make the output folder " + out_dir_);
    return false;
  }
  if (!StartComponents()) return false;
  RegisterClasses();
  frame_ = win::CreateWindowEx(0, kFrameClass, "sim-browser", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                               page_.width, page_.height, nullptr, 0, nullptr, nullptr);
  if (!frame_) {
    Report("cannot make the browser's window");
    return false;
  }
  if (page_.plugin.empty()) return true;  // a page of components only
  if (!LoadPlugin()) return false;
  bool all = true;
  // CreateEmbed stands left of the &&, so the remaining embeds are still created after one fails.
  for (EmbedState& e : embeds_) all = CreateEmbed(e) && all;
  return all;
}

bool Session::LoadPlugin() {
  module_ = win::LoadLibrary(qor_platform::Utf8ToGbk(page_.plugin).c_str());
  if (!module_) {
    Report("cannot load the plug-in " + page_.plugin + ": " +
           qor_platform::GbkToUtf8(qor_platform::GetLoadError()));
    return false;
  }
  plugin_log_["path"] = page_.plugin;
  std::string mime;
  // The MIME types are read from the module's version resource, so a plug-in that does not fit the
  // page is refused before its entry points are called.
  if (!qor_platform::GetModuleVersionString(module_, kMimeTypeValue, &mime)) {
    Report(win::GetLastError() == win::ERROR_RESOURCE_TYPE_NOT_FOUND
               ? "the plug-in " + page_.plugin + " has no version strings: it declares no MIME type"
               : "the plug-in " + page_.plugin + " has version strings without a \"MIMEType\" value");
    return false;
  }
  mime = qor_platform::GbkToUtf8(mime);
  plugin_log_["mime_types"] = mime;
  std::vector<std::string> types;
  // Splits at each bar, lowers the case and drops empty pieces: "a/x||A/Y" gives "a/x" and "a/y".
  // The last piece has no bar after it and ends the loop.
  for (size_t start = 0;;) {
    size_t bar = mime.find('|', start);
    std::string t = Lower(mime.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (!t.empty()) types.push_back(t);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  bool fits = true;
  // Goes through the whole list before failing, so that each embed of a wrong type gets its own
  // report.
  for (const Embed& e : page_.embeds) {
    if (std::find(types.begin(), types.end(), Lower(e.type)) == types.end()) {
      Report("embed \"" + e.id + "\" is of type " + e.type +
             ", which the plug-in does not handle (it declares \"" + mime + "\")");
      fits = false;
    }
  }
  if (!fits) return false;
  auto entry_points =
      reinterpret_cast<NP_GetEntryPointsFunc>(win::GetProcAddress(module_, kGetEntryPointsName));
  auto initialize = reinterpret_cast<NP_InitializeFunc>(win::GetProcAddress(module_, kInitializeName));
  shutdown_ = reinterpret_cast<NP_ShutdownFunc>(win::GetProcAddress(module_, kShutdownName));
  if (!entry_points || !initialize || !shutdown_) {
    Report("the plug-in " + page_.plugin +
           " does not export NP_GetEntryPoints, NP_Initialize and NP_Shutdown");
    return false;
  }
  plugin_ = NPPluginFuncs{};
  // Tells the plug-in how large the table it fills is.
  plugin_.size = sizeof plugin_;
  NPError err = entry_points(&plugin_);
  plugin_log_["NP_GetEntryPoints"] = err;
  plugin_log_["table_version"] = plugin_.version;
  if (err != NPERR_NO_ERROR) {
    Report("NP_GetEntryPoints failed with " + std::to_string(err));
    return false;
  }
  // These four are called later without a null check, so a table lacking one is refused here.
  if (!plugin_.newp || !plugin_.destroy || !plugin_.setwindow || !plugin_.getvalue) {
    Report("the plug-in's table lacks NPP_New, NPP_Destroy, NPP_SetWindow or NPP_GetValue");
    return false;
  }
  // A member and not a local, so that the table stays valid if the plug-in keeps the pointer.
  browser_ = BrowserFunctions();
  err = initialize(&browser_);
  plugin_log_["NP_Initialize"] = err;
  if (err != NPERR_NO_ERROR) {
    Report("NP_Initialize failed with " + std::to_string(err));
    return false;
  }
  // Set only after NP_Initialize succeeded; Finish calls NP_Shutdown on this flag alone, which
  // keeps the two paired.
  initialized_ = true;
  return true;
}

bool Session::CreateEmbed(EmbedState& e) {
  const Embed& embed = *e.embed;
  e.argn.clear();
  e.argv.clear();
  for (size_t i = 0; i < embed.attributes.size(); ++i) {
    e.argn.push_back(const_cast<char*>(embed.attributes[i].first.c_str()));
    // An attribute written without a value goes as null, distinct from an empty string.
    e.argv.push_back(embed.has_value[i] ? const_cast<char*>(embed.attributes[i].second.c_str())
                                        : nullptr);
  }
  // The first field is left for the plug-in's own data, the second is the browser's.
  e.npp = NPP_t{nullptr, &e};
  // Opened before the call, because the plug-in may already use its handle with browser functions
  // inside NPP_New. On failure it is closed again and requests made meanwhile are dropped.
  e.open = true;
  NPError err = plugin_.newp(const_cast<char*>(embed.type.c_str()), &e.npp, NP_EMBED,
                             static_cast<int16_t>(e.argn.size()), e.argn.data(), e.argv.data(), nullptr);
  Json::Value& log = EmbedLog(e);
  log["NPP_New"] = err;
  if (err != NPERR_NO_ERROR) {
    e.open = false;
    DropPending(e);
    Report("NPP_New of embed \"" + embed.id + "\" failed with " + std::to_string(err));
    return false;
  }
  // From here on DestroyEmbed will call NPP_Destroy, even if making the window below fails.
  e.alive = true;
  const PageRect& r = embed.rect;
  e.hwnd = win::CreateWindowEx(0, kPageClass, "", win::WS_POPUP | win::WS_VISIBLE | win::WS_CLIPCHILDREN,
                               r.x, r.y, r.width, r.height, nullptr, 0, nullptr, nullptr);
  if (!e.hwnd) {
    Report("cannot make the page window of embed \"" + embed.id + "\"");
    return false;
  }
  return Resize(e, r);
}

// Serves both the first placement and later resize steps. The window is moved before the plug-in
// is told, so it finds the new size already in place.
bool Session::Resize(EmbedState& e, const PageRect& r) {
  if (!e.alive) {
    Report("embed \"" + e.embed->id + "\" is not alive");
    return false;
  }
  win::SetWindowPos(e.hwnd, nullptr, r.x, r.y, r.width, r.height,
                    win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  e.window.window = e.hwnd;
  e.window.x = r.x;
  e.window.y = r.y;
  e.window.width = static_cast<uint32_t>(r.width);
  e.window.height = static_cast<uint32_t>(r.height);
  // NPRect runs top, left, bottom, right, so height comes before width: 800 by 600 gives {0, 0,
  // 600, 800}.
  e.window.clipRect = NPRect{0, 0, static_cast<uint16_t>(r.height), static_cast<uint16_t>(r.width)};
  e.window.type = NPWindowTypeWindow;
  NPError err = plugin_.setwindow(&e.npp, &e.window);
  // Appended, as an embed can be sized several times. An error is recorded here but does not fail
  // the step.
  EmbedLog(e)["NPP_SetWindow"].append(err);
  return true;
}

// Serials count from 1, so the request with serial 3 is entry 2 of the downloads record. Outcomes
// are written before the erase, which then leaves no request pointing at this embed.
void Session::DropPending(const EmbedState& e) {
  // Requests still waiting die with the instance: the plug-in is not told.
  for (const Download& d : pending_)
    if (d.embed == &e) downloads_[d.serial - 1]["outcome"] = "dropped: the embed is gone";
  pending_.erase(
      std::remove_if(pending_.begin(), pending_.end(), [&](const Download& d) { return d.embed == &e; }),
      pending_.end());
}

void Session::DestroyEmbed(EmbedState& e) {
  if (!e.alive) return;
  // The browser's reference is given up while the instance still exists.
  if (e.scriptable) {
    ReleaseOwn(e.scriptable);
    e.scriptable = nullptr;
  }
  NPSavedData* saved = nullptr;
  NPError err = plugin_.destroy(&e.npp, &saved);
  EmbedLog(e)["NPP_Destroy"] = err;
  if (saved) {
    // The buffer goes first, since its pointer is read from the structure freed next.
    MemFree(saved->buf, "NPP_Destroy's saved data");
    MemFree(saved, "NPP_Destroy's saved data");
  }
  // Cleared only after NPP_Destroy has returned, so the handle works during it. Dropping requests
  // afterwards also catches those made in that call.
  e.alive = false;
  e.open = false;
  DropPending(e);
  if (e.hwnd) win::DestroyWindow(e.hwnd);
  e.hwnd = nullptr;
}

void Session::Finish() {
  if (!started_ || finished_) return;
  // Set before any teardown, so that a nested or later call returns at once and no step or
  // scripted call can begin.
  finished_ = true;
  // Only the session holding the slot has components, embeds or a library to take down. The order
  // matters: instances go before NP_Shutdown, page objects before the leak count, and leaks before
  // the library is unloaded, because the plug-in's objects may need its code to be freed. The slot
  // is cleared last, so browser functions called on the way still find the session.
  if (Current() == this) {
    FinishComponents();
    for (EmbedState& e : embeds_) DestroyEmbed(e);
    if (initialized_) plugin_log_["NP_Shutdown"] = shutdown_();
    ReleasePageObjects();
    ReclaimLeaks();
    if (module_) win::FreeLibrary(module_);
    module_ = nullptr;
    g_current.store(nullptr, std::memory_order_release);
  }
  if (frame_) win::DestroyWindow(frame_);
  frame_ = nullptr;
  if (clock_changed_) qor_platform::ResetClock(qor_platform::ClockKind::kTick);
  for (size_t i = 0; i < saved_environment_.size(); ++i) {
    if (had_environment_[i]) {
      setenv(saved_environment_[i].first.c_str(), saved_environment_[i].second.c_str(), 1);
    } else {
      unsetenv(saved_environment_[i].first.c_str());
    }
  }
}

bool Session::RunStep(const Step& s) {
  if (!started_ || finished_) return false;
  // This first switch only checks what a step needs: component steps the component runtime, pump
  // and clock steps either side, the others an initialized plug-in.
  switch (s.kind) {
    case Step::Kind::kLoad:
    case Step::Kind::kCreate:
    case Step::Kind::kInvoke:
    case Step::Kind::kRelease: return components_running_ && ComponentStep(s);
    case Step::Kind::kPump:
    case Step::Kind::kClock:
      if (!initialized_ && !components_running_) return false;
      break;
    default:
      if (!initialized_) return false;
  }
  EmbedState* e = s.embed.empty() ? nullptr : EmbedNamed(s.embed);
  if (!s.embed.empty() && (!e || !e->alive)) {
    Report("step " + std::to_string(step_) + ": embed \"" + s.embed + "\" is not alive");
    return false;
  }
  switch (s.kind) {
    case Step::Kind::kCall: {
      Json::Value result;
      // The result is logged whether or not the call succeeded. Call makes it an object before
      // anything can fail, so the keys added below always have a place.
      bool ok = Call(s.embed, s.method, s.args, &result);
      result["step"] = static_cast<Json::UInt64>(step_);
      result["embed"] = s.embed;
      result["method"] = s.method;
      calls_.append(result);
      return ok;
    }
    case Step::Kind::kMouse: return Mouse(s);
    case Step::Kind::kKey: return Key(s);
    case Step::Kind::kPump: return Pump(s);
    case Step::Kind::kClock:
      // Makes Finish reset the tick clock, so the change does not outlast this session.
      clock_changed_ = true;
      if (s.clock_reset) {
        qor_platform::ResetClock(qor_platform::ClockKind::kTick);
      } else if (s.has_offset) {
        qor_platform::OffsetClock(qor_platform::ClockKind::kTick, s.offset_ms);
      } else {
        qor_platform::ScaleClock(qor_platform::ClockKind::kTick, s.scale);
      }
      return true;
    case Step::Kind::kResize: return Resize(*e, s.rect);
    case Step::Kind::kSnapshot: return Snapshot(s.embed, s.file);
    case Step::Kind::kDestroy: DestroyEmbed(*e); return true;
    default: return false;
  }
}

bool Session::RunSteps() {
  bool all = true;
  for (size_t i = 0; i < page_.steps.size(); ++i) {
    // Counted from 1 for the reports; 0 means that no step is running.
    step_ = i + 1;
    // A failed step does not stop the run: the later ones are still carried out, and the failure
    // shows in the return value.
    all = RunStep(page_.steps[i]) && all;
  }
  step_ = 0;
  return all;
}

}  // namespace detail
}  // namespace sim_browser
