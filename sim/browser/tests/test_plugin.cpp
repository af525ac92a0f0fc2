// The test plug-in: a small plug-in library that drives the browser
// simulator's side of every interface. It checks the tables it is handed,
// answers scripted calls by name (the Methods table), downloads and reports
// what it was delivered, has the page evaluate scripts (at once, or posted
// to its page window as the host posts them), makes child windows that
// paint a colour and record the input they get, and misbehaves on request.
// Built twice: with its version strings, and without them.
#include <jsoncpp/json/json.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file/read_whole_file.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "platform/npapi/tables.h"
#include "platform/win/input.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/resource.h"
#include "platform/win/window.h"
#include "sim/browser/tests/test_plugin_object.h"

// Control enters through the NP_ exports at the end: NP_GetEntryPoints hands out the per-instance
// functions, then NP_Initialize keeps the browser's table in g_browser and fills g_methods, on
// which script calls depend. New hangs an Instance on npp->pdata, and SetWindow subclasses the
// page window so that PageProc finds that Instance in the window's user data. A script call goes
// from InvokeObject through PluginObject::Invoke to a function in g_methods. A download comes back
// through the stream functions and ends in URLNotify, which reports to the page. Mismatches in the
// tables stop nothing: they gather in g_problems, and SelfCheck returns them as text.
#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace npapi;

#ifndef TEST_PLUGIN_WITHOUT_VERSION
const qor_platform::VersionString kVersion[] = {
    {"MIMEType", "application/x-qor-test-plugin|application/x-qor-test-other"},
    {"FileDescription", "qor test plug-in"},
};
// Runs as a static initialiser when the library is loaded, before an entry point can be called.
// The variable's own address tells ModuleHandleOf which library this is. The 2 is the number of
// entries in kVersion and must change with it.
const bool g_version =
    qor_platform::AddVersionStrings(qor_platform::ModuleHandleOf(&g_version), kVersion, 2);
#endif

constexpr win::UINT kPostedScript = win::WM_USER + 102;  // a heap std::string*, as the host posts it
constexpr char kChildClass[] = "QorTestPluginChild";

// Points at the browser's own table, not a copy, so that table has to stay valid until NP_Shutdown
// clears this.
NPNetscapeFuncs* g_browser = nullptr;
// Emptied by NP_GetEntryPoints and not by NP_Shutdown; New adds to it as well.
std::vector<std::string> g_problems;  // what the plug-in found wrong with its tables
bool g_entry_points_called = false;

// --- small helpers over the browser's functions ------------------------------

NPIdentifier Id(const char* name) { return g_browser->getstringidentifier(name); }

// The text is copied into memory from the browser's memalloc because the receiver of the result
// frees it with the browser's own functions; a pointer into a std::string would not do. The
// terminator is copied too but is not part of the length given.
void ReturnString(const std::string& text, NPVariant* result) {
  auto* chars = static_cast<char*>(g_browser->memalloc(static_cast<uint32_t>(text.size() + 1)));
  memcpy(chars, text.c_str(), text.size() + 1);
  STRINGN_TO_NPVARIANT(chars, static_cast<uint32_t>(text.size()), *result);
}

std::string StringArg(const NPVariant* args, uint32_t count, uint32_t i) {
  // A missing argument and one of another type both read as the empty string, so the methods need
  // no checks of their own.
  if (i >= count || !NPVARIANT_IS_STRING(args[i])) return {};
  const NPString& s = NPVARIANT_TO_STRING(args[i]);
  // Built from the length, since an NPString need not end in a zero byte.
  return std::string(s.UTF8Characters, s.UTF8Length);
}

// Accepts both number kinds, as a script's number may arrive as either. A double loses its
// fraction, so 2.9 gives 2; a missing argument, a bool or a string gives 0.
int32_t IntArg(const NPVariant* args, uint32_t count, uint32_t i) {
  if (i >= count) return 0;
  if (NPVARIANT_IS_INT32(args[i])) return NPVARIANT_TO_INT32(args[i]);
  if (NPVARIANT_IS_DOUBLE(args[i])) return static_cast<int32_t>(NPVARIANT_TO_DOUBLE(args[i]));
  return 0;
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Empty indentation puts the whole value on one line, which Quoted relies on: a raw line feed
  // would end a JavaScript literal early.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// A JavaScript string literal in single quotes.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Doubling the backslash keeps JSON's own escapes alive through the JavaScript parser: \n in
    // the JSON becomes \\n in the literal and is read back as \n. An apostrophe, as in it's,
    // becomes it\'s. Bytes of a longer UTF-8 character are all 0x80 or above, so they never match
    // here.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// Runs the script against the page's window object and tells only whether the browser accepted it;
// the script's value is dropped. getvalue hands over a reference to the window, which is given
// back on both outcomes.
bool EvaluateInPage(NPP npp, const std::string& script) {
  NPObject* window = nullptr;
  if (g_browser->getvalue(npp, NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window) return false;
  NPString text{script.data(), static_cast<uint32_t>(script.size())};
  NPVariant result;
  bool ok = g_browser->evaluate(npp, window, &text, &result);
  // The result is filled only on success, so only then is there something to release.
  if (ok) g_browser->releasevariantvalue(&result);
  g_browser->releaseobject(window);
  return ok;
}

// --- the instance --------------------------------------------------------------

struct Instance;

// One requested URL over all its attempts. Its address travels through the browser as the notify
// data, so it must not move: Instance holds it by unique_ptr, which lets the vector grow without
// shifting it. It is freed with its Instance.
struct Download {
  Instance* instance;
  std::string url;
  // Attempts still allowed after the first: 2 means up to three requests.
  int retries_left = 0;
  // Set once the delivered file was read; it ends the retries and decides whether the report
  // carries content or null.
  bool has_file = false;
  std::string content;
  Json::Value events{Json::arrayValue};
  // The reason of each notification, one for every attempt that got that far.
  Json::Value reasons{Json::arrayValue};
};

class PluginObject;

// All state of one plug-in instance, owned through npp->pdata from New to Destroy. The page
// window's user data and the PluginObject hold plain pointers to it, which Destroy clears before
// deleting it.
struct Instance {
  NPP npp = nullptr;
  Json::Value attributes{Json::arrayValue};
  win::HWND page = nullptr;
  // The procedure the page window had before SetWindow put PageProc in its place; PageProc passes
  // messages on to it and Destroy puts it back.
  win::WNDPROC page_proc = nullptr;
  gdi::COLORREF page_color = 0x00FFFFFF;
  std::vector<win::HWND> children;
  Json::Value input{Json::arrayValue};
  // Holds one reference of its own, taken when GetValue first creates the object and released in
  // Destroy.
  PluginObject* script = nullptr;
  std::vector<std::unique_ptr<Download>> downloads;
};

// Paints the window's client area in its colour (kept as the window's user data).
void Paint(win::HWND hwnd, gdi::COLORREF color) {
  win::PAINTSTRUCT ps;
  gdi::HDC dc = win::BeginPaint(hwnd, &ps);
  if (dc) {
    win::RECT client;
    win::GetClientRect(hwnd, &client);
    gdi::HBRUSH brush = gdi::CreateSolidBrush(color);
    gdi::FillRect(dc, &client, brush);
    gdi::DeleteObject(brush);
  }
  // Called even without a device context, so that each BeginPaint has its EndPaint.
  win::EndPaint(hwnd, &ps);
}

// Appends one entry for a mouse or key message and ignores the rest, so both window procedures can
// pass it whatever they get. The entry names its window: "page", or the child's window text, cut
// to 63 characters by the buffer.
void RecordInput(Instance* instance, win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                 win::LPARAM lParam) {
  bool mouse = message >= win::WM_MOUSEFIRST && message <= win::WM_MOUSELAST;
  bool key = message >= win::WM_KEYFIRST && message <= win::WM_KEYLAST;
  if (!instance || !(mouse || key)) return;
  char name[64] = "";
  win::GetWindowText(hwnd, name, sizeof name);
  Json::Value entry(Json::objectValue);
  entry["window"] = hwnd == instance->page ? "page" : name;
  entry["message"] = message;
  if (mouse) {
    entry["x"] = win::GET_X_LPARAM(lParam);
    entry["y"] = win::GET_Y_LPARAM(lParam);
    entry["flags"] = win::LOWORD(wParam);
    // The high word is signed: one notch backwards arrives as 0xFF88, which is 65416 unsigned and
    // -120 after the cast.
    if (message == win::WM_MOUSEWHEEL) entry["delta"] = static_cast<int16_t>(win::HIWORD(wParam));
  } else {
    entry["vkey"] = static_cast<Json::UInt>(wParam);
  }
  instance->input.append(entry);
}

win::LRESULT ChildProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // A child's own user data holds its colour, so the Instance is looked up through the parent, the
  // page window. It is null once Destroy has cleared that, and RecordInput then does nothing.
  auto* instance =
      reinterpret_cast<Instance*>(win::GetWindowLongPtr(win::GetParent(hwnd), win::GWLP_USERDATA));
  if (message == win::WM_PAINT) {
    Paint(hwnd, static_cast<gdi::COLORREF>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA)));
    return 0;
  }
  RecordInput(instance, hwnd, message, wParam, lParam);
  // DefWindowProc would hand the wheel message on to the parent, where PageProc would log the same
  // turn a second time as "page".
  if (message == win::WM_MOUSEWHEEL) return 0;  // taken here, not passed to the parent
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

win::LRESULT PageProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  auto* instance = reinterpret_cast<Instance*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  if (message == kPostedScript) {
    // Takes ownership before the instance is tested, so the string is freed even when there is no
    // page left to run it in.
    std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(wParam));
    if (instance) EvaluateInPage(instance->npp, *text);
    return 0;
  }
  // Paints in place of the original procedure, which does not see this message while an instance
  // is attached.
  if (message == win::WM_PAINT && instance) {
    Paint(hwnd, instance->page_color);
    return 0;
  }
  RecordInput(instance, hwnd, message, wParam, lParam);
  return instance && instance->page_proc
             ? win::CallWindowProc(instance->page_proc, hwnd, message, wParam, lParam)
             : win::DefWindowProc(hwnd, message, wParam, lParam);
}

// --- the scriptable object -----------------------------------------------------

using Method = bool (*)(Instance&, const NPVariant* args, uint32_t count, NPVariant* result);

// One script-callable method. The id stays null until RegisterMethods asks the browser for it;
// calls are matched by id, not by name.
struct MethodEntry {
  const char* name;
  Method method;
  NPIdentifier id;
};
std::vector<MethodEntry> g_methods;

// The object the page's script holds. The page may keep references to it after the instance is
// gone, so Orphan cuts the link and later calls fail instead of reaching a deleted Instance.
class PluginObject : public test_plugin::ScriptObject {
 public:
  explicit PluginObject(Instance* instance) : instance_(instance) {}
  bool Invoke(NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) override {
    // Set first, so that a method which writes no result returns undefined to the script.
    VOID_TO_NPVARIANT(*result);
    for (const MethodEntry& m : g_methods)
      if (m.id == name) return instance_ && m.method(*instance_, args, count, result);
    return false;
  }
  void Orphan() { instance_ = nullptr; }

 private:
  Instance* instance_;
};

// Called by the browser from createobject. It reads npp->pdata, so New must have set that before
// an object is made.
NPObject* AllocateObject(NPP npp, NPClass*) {
  return new PluginObject(npp ? static_cast<Instance*>(npp->pdata) : nullptr);
}
void DeallocateObject(NPObject* object) { delete static_cast<PluginObject*>(object); }
void InvalidateObject(NPObject* object) { static_cast<PluginObject*>(object)->Orphan(); }
bool HasMethod(NPObject*, NPIdentifier name) {
  for (const MethodEntry& m : g_methods)
    if (m.id == name) return true;
  return false;
}
bool InvokeObject(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count,
                  NPVariant* result) {
  // Dispatches through the base class's virtual Invoke; the cast to PluginObject is not needed
  // here.
  return static_cast<test_plugin::ScriptObject*>(object)->Invoke(name, args, count, result);
}

NPClass kObjectClass = {NP_CLASS_STRUCT_VERSION,
                        AllocateObject,
                        DeallocateObject,
                        InvalidateObject,
                        HasMethod,
                        InvokeObject,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};
// Objects of no use but to be leaked and released.
NPClass kPlainClass = {NP_CLASS_STRUCT_VERSION,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr};

// --- the methods ---------------------------------------------------------------

bool Empty(Instance&, const NPVariant*, uint32_t, NPVariant*) { return true; }

// Returns the gathered problems and those found now as one text joined by "; ", empty when there
// are none. It works on a copy, so repeated calls do not pile up the same findings in g_problems.
bool SelfCheck(Instance&, const NPVariant*, uint32_t, NPVariant* result) {
  std::vector<std::string> problems = g_problems;
  // Invoke and HasMethod compare identifiers as pointers, which works only if a name gives the
  // same one each time and different names give different ones.
  if (Id("selfCheck") != Id("selfCheck") || Id("selfCheck") == Id("describe"))
    problems.push_back("identifiers are not one per name");
  for (const MethodEntry& m : g_methods)
    if (Id(m.name) != m.id) problems.push_back(std::string("the identifier of ") + m.name + " changed");
  NPUTF8* name = g_browser->utf8fromidentifier(Id(u8"中文名"));
  if (!name || std::string(name) != u8"中文名")
    problems.push_back("a name does not come back from its identifier");
  // The text from utf8fromidentifier belongs to the caller and goes back through memfree, after
  // the comparison has used it.
  g_browser->memfree(name);
  std::string text;
  for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
  ReturnString(text, result);
  return true;
}

// Spells out type and value of each argument, parted by "|". Called with 5, null and "a" as an
// int32, a null and a string, it returns int32:5|null|string:a. No arguments give an empty text.
bool Describe(Instance&, const NPVariant* args, uint32_t count, NPVariant* result) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    const NPVariant& v = args[i];
    text += i ? "|" : "";
    switch (v.type) {
      case NPVariantType::Void: text += "void"; break;
      case NPVariantType::Null: text += "null"; break;
      case NPVariantType::Bool: text += NPVARIANT_TO_BOOLEAN(v) ? "bool:true" : "bool:false"; break;
      case NPVariantType::Int32: text += "int32:" + std::to_string(NPVARIANT_TO_INT32(v)); break;
      case NPVariantType::Double: text += "double:" + std::to_string(NPVARIANT_TO_DOUBLE(v)); break;
      case NPVariantType::String: text += "string:" + StringArg(args, count, i); break;
      case NPVariantType::Object: text += "object"; break;
    }
  }
  ReturnString(text, result);
  return true;
}

bool Echo(Instance&, const NPVariant* args, uint32_t count, NPVariant* result) {
  if (count < 1) return true;
  // A string is copied to a new block, as the argument's memory stays the caller's. Simple kinds
  // hold no memory and are copied whole; an object is not returned, so the result stays undefined.
  if (NPVARIANT_IS_STRING(args[0])) {
    ReturnString(StringArg(args, count, 0), result);
  } else if (!NPVARIANT_IS_OBJECT(args[0])) {
    *result = args[0];
  }
  return true;
}

bool Attributes(Instance& in, const NPVariant*, uint32_t, NPVariant* result) {
  ReturnString(Compact(in.attributes), result);
  return true;
}

bool Location(Instance& in, const NPVariant*, uint32_t, NPVariant* result) {
  NPObject* window = nullptr;
  if (g_browser->getvalue(in.npp, NPNVWindowNPObject, &window) != NPERR_NO_ERROR) return false;
  NPVariant location, href;
  // The chain stops at the first failure, so href is read only from a location that is an object.
  bool ok = g_browser->getproperty(in.npp, window, Id("location"), &location) &&
            NPVARIANT_IS_OBJECT(location) &&
            g_browser->getproperty(in.npp, NPVARIANT_TO_OBJECT(location), Id("href"), &href);
  if (ok && NPVARIANT_IS_STRING(href)) {
    *result = href;  // the browser's memory, handed on to it
  } else if (ok) {
    // A href that is no string is released here, and the call still succeeds with an undefined
    // result.
    g_browser->releasevariantvalue(&href);
  }
  g_browser->releasevariantvalue(&location);
  g_browser->releaseobject(window);
  return ok;
}

bool WindowProperty(Instance& in, const NPVariant* args, uint32_t count, NPVariant* result) {
  NPObject* window = nullptr;
  // The count is tested first, so a call with too few arguments fails before a window reference is
  // taken.
  if (count < 2 || g_browser->getvalue(in.npp, NPNVWindowNPObject, &window) != NPERR_NO_ERROR)
    return false;
  NPIdentifier name = Id(StringArg(args, count, 0).c_str());
  // Sets the property and reads it back into the result, so the script sees what the value became
  // on its way through the browser.
  bool ok = g_browser->setproperty(in.npp, window, name, &args[1]) &&
            g_browser->getproperty(in.npp, window, name, result);
  g_browser->releaseobject(window);
  return ok;
}

bool BrowserWindow(Instance& in, const NPVariant*, uint32_t, NPVariant* result) {
  win::HWND hwnd = nullptr;
  if (g_browser->getvalue(in.npp, NPNVnetscapeWindow, &hwnd) != NPERR_NO_ERROR) return false;
  INT32_TO_NPVARIANT(static_cast<int32_t>(qor_platform::HandleIdOf(hwnd)), *result);
  return true;
}

bool Evaluate(Instance& in, const NPVariant* args, uint32_t count, NPVariant* result) {
  BOOLEAN_TO_NPVARIANT(EvaluateInPage(in.npp, StringArg(args, count, 0)), *result);
  return true;
}

// Queues the script and returns before it runs. If the post succeeds, the string belongs to the
// message and PageProc deletes it; if not, it is still owned here. PageProc does not read the
// final 1.
bool Post(Instance& in, const NPVariant* args, uint32_t count, NPVariant* result) {
  auto* text = new std::string(StringArg(args, count, 0));
  bool posted = win::PostMessage(in.page, kPostedScript, reinterpret_cast<win::WPARAM>(text), 1);
  if (!posted) delete text;
  BOOLEAN_TO_NPVARIANT(posted, *result);
  return true;
}

NPError Request(Download* d) {
  // Passes the Download itself as notify data; the stream functions and URLNotify get it back and
  // find their state through it.
  NPError err = g_browser->geturlnotify(d->instance->npp, d->url.c_str(), nullptr, d);
  d->events.append(err == NPERR_NO_ERROR ? "requested" : "refused " + std::to_string(err));
  return err;
}

bool DownloadUrl(Instance& in, const NPVariant* args, uint32_t count, NPVariant* result) {
  auto d = std::make_unique<Download>();
  d->instance = &in;
  d->url = StringArg(args, count, 0);
  d->retries_left = IntArg(args, count, 1);
  NPError err = Request(d.get());
  // Kept even when the request was refused, so the list also holds downloads that never started.
  // Moving the unique_ptr leaves the object at the address the browser was given.
  in.downloads.push_back(std::move(d));
  INT32_TO_NPVARIANT(err, *result);
  return true;
}

// Arguments in order: name, x, y, width, height, colour, hidden. The name becomes the window text,
// by which Focus finds the child and RecordInput labels its input. The hidden flag must be a
// nonzero number, as IntArg reads a bool as 0.
bool MakeChild(Instance& in, const NPVariant* args, uint32_t count, NPVariant* result) {
  if (!in.page) return false;
  win::DWORD style = win::WS_CHILD | (IntArg(args, count, 6) ? 0 : win::WS_VISIBLE);
  win::HWND child =
      win::CreateWindowEx(0, kChildClass, StringArg(args, count, 0).c_str(), style,
                          IntArg(args, count, 1), IntArg(args, count, 2), IntArg(args, count, 3),
                          IntArg(args, count, 4), in.page, 0, nullptr, nullptr);
  if (!child) return false;
  int32_t rgb = IntArg(args, count, 5);  // 0xRRGGBB
  // A COLORREF keeps red in the low byte, so red and blue change places: 0xFF8000 becomes
  // 0x0080FF.
  gdi::COLORREF color =
      static_cast<gdi::COLORREF>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  win::SetWindowLongPtr(child, win::GWLP_USERDATA, static_cast<win::LONG_PTR>(color));
  in.children.push_back(child);
  BOOLEAN_TO_NPVARIANT(true, *result);
  return true;
}

bool PaintPage(Instance& in, const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t rgb = IntArg(args, count, 0);
  in.page_color =
      static_cast<gdi::COLORREF>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  // Only marks the window as needing paint; PageProc fills it with the new colour when WM_PAINT
  // comes.
  win::InvalidateRect(in.page, nullptr, win::TRUE);
  return true;
}

bool Focus(Instance& in, const NPVariant* args, uint32_t count, NPVariant*) {
  std::string name = StringArg(args, count, 0);
  for (win::HWND child : in.children) {
    char text[64] = "";
    win::GetWindowText(child, text, sizeof text);
    // The loop does not stop at a match: with two children of one name, the later one ends up with
    // the focus. No match is not an error.
    if (name == text) win::SetFocus(child);
  }
  return true;
}

bool InputLog(Instance& in, const NPVariant*, uint32_t, NPVariant* result) {
  // Reading does not clear the log, so each call returns all input since the instance began.
  ReturnString(Compact(in.input), result);
  return true;
}

bool LeakObject(Instance& in, const NPVariant*, uint32_t, NPVariant*) {
  return g_browser->createobject(in.npp, &kPlainClass) != nullptr;
}

bool LeakMemory(Instance&, const NPVariant*, uint32_t, NPVariant*) {
  return g_browser->memalloc(16) != nullptr;
}

bool ReleaseTwice(Instance& in, const NPVariant*, uint32_t, NPVariant*) {
  NPObject* object = g_browser->createobject(in.npp, &kObjectClass);
  // createobject gave one reference, which this call uses up; the next one names an object that
  // has none left.
  g_browser->releaseobject(object);
  g_browser->releaseobject(object);
  return true;
}

bool FreeForeign(Instance&, const NPVariant*, uint32_t, NPVariant*) {
  void* mine = malloc(8);
  // The block came from malloc, not from the browser's memalloc. The free that follows counts on
  // memfree having left it alone.
  g_browser->memfree(mine);
  free(mine);
  return true;
}

// Calls the browser from a thread of its own and returns true only if it got neither an identifier
// nor memory there. The release returns nothing, so it does not show in the result. Joining before
// the locals are read is what makes capturing them by reference work.
bool OtherThread(Instance& in, const NPVariant*, uint32_t, NPVariant* result) {
  NPIdentifier id = nullptr;
  void* memory = nullptr;
  std::thread([&] {
    id = g_browser->getstringidentifier("fromAnotherThread");
    memory = g_browser->memalloc(8);
    g_browser->releaseobject(in.script);
  }).join();
  BOOLEAN_TO_NPVARIANT(id == nullptr && memory == nullptr, *result);
  return true;
}

bool BadScript(Instance& in, const NPVariant*, uint32_t, NPVariant* result) {
  // The bytes 0xFF and 0xFE occur nowhere in UTF-8. The result tells whether the browser took the
  // script all the same.
  BOOLEAN_TO_NPVARIANT(EvaluateInPage(in.npp, "ok('\xFF\xFE')"), *result);
  return true;
}

bool BadResult(Instance&, const NPVariant*, uint32_t, NPVariant* result) {
  ReturnString("\xC0\xAF", result);  // an overlong form
  return true;
}

void RegisterMethods() {
  g_methods = {
      {"empty", Empty, nullptr},
      {"selfCheck", SelfCheck, nullptr},
      {"describe", Describe, nullptr},
      {"echo", Echo, nullptr},
      {"attributes", Attributes, nullptr},
      {"location", Location, nullptr},
      {"windowProperty", WindowProperty, nullptr},
      {"browserWindow", BrowserWindow, nullptr},
      {"evaluate", Evaluate, nullptr},
      {"post", Post, nullptr},
      {"download", DownloadUrl, nullptr},
      {"child", MakeChild, nullptr},
      {"paint", PaintPage, nullptr},
      {"focus", Focus, nullptr},
      {"inputLog", InputLog, nullptr},
      {"leakObject", LeakObject, nullptr},
      {"leakMemory", LeakMemory, nullptr},
      {"releaseTwice", ReleaseTwice, nullptr},
      {"freeForeign", FreeForeign, nullptr},
      {"otherThread", OtherThread, nullptr},
      {"badScript", BadScript, nullptr},
      {"badResult", BadResult, nullptr},
  };
  // Needs g_browser, so NP_Initialize sets that before it calls this function.
  for (MethodEntry& m : g_methods) m.id = Id(m.name);
}

// --- the plug-in's entries -------------------------------------------------------

NPError New(NPMIMEType, NPP npp, uint16_t mode, int16_t argc, char* argn[], char* argv[], NPSavedData*) {
  if (!npp) return NPERR_INVALID_INSTANCE_ERROR;
  // Noted for SelfCheck but not refused, so the instance still comes up.
  if (mode != NP_EMBED) g_problems.push_back("NPP_New's mode is not NP_EMBED");
  auto* instance = new Instance;
  instance->npp = npp;
  for (int16_t i = 0; i < argc; ++i) {
    Json::Value pair(Json::arrayValue);
    pair.append(argn[i]);
    // An attribute without a value is kept as a JSON null, distinct from an empty string.
    pair.append(argv[i] ? Json::Value(argv[i]) : Json::Value());
    instance->attributes.append(pair);
  }
  npp->pdata = instance;
  return NPERR_NO_ERROR;
}

NPError Destroy(NPP npp, NPSavedData**) {
  if (!npp || !npp->pdata) return NPERR_INVALID_INSTANCE_ERROR;
  auto* instance = static_cast<Instance*>(npp->pdata);
  // The children go first, while the page's user data still leads ChildProc to a living Instance.
  for (win::HWND child : instance->children) win::DestroyWindow(child);
  // The old procedure returns before the user data is cleared, so PageProc is out of the way by
  // then. Both must happen before the delete below.
  if (instance->page && instance->page_proc) {
    win::SetWindowLongPtr(instance->page, win::GWLP_WNDPROC,
                          reinterpret_cast<win::LONG_PTR>(instance->page_proc));
    win::SetWindowLongPtr(instance->page, win::GWLP_USERDATA, 0);
  }
  if (instance->script) {
    // Done before the release, because the page may hold further references that keep the object
    // alive past this instance.
    instance->script->Orphan();
    g_browser->releaseobject(instance->script);
  }
  delete instance;
  npp->pdata = nullptr;
  return NPERR_NO_ERROR;
}

NPError SetWindow(NPP npp, NPWindow* window) {
  if (!npp || !npp->pdata) return NPERR_INVALID_INSTANCE_ERROR;
  if (!window) return NPERR_GENERIC_ERROR;
  auto* instance = static_cast<Instance*>(npp->pdata);
  // Only the first call with a window attaches. Doing it again would store PageProc as page_proc,
  // and PageProc would then call itself without end.
  if (!instance->page && window->window) {
    instance->page = window->window;
    // Set before the procedure is swapped, so PageProc finds its Instance from the first message
    // on.
    win::SetWindowLongPtr(instance->page, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(instance));
    instance->page_proc = reinterpret_cast<win::WNDPROC>(win::SetWindowLongPtr(
        instance->page, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(PageProc)));
    win::InvalidateRect(instance->page, nullptr, win::TRUE);
  }
  return NPERR_NO_ERROR;
}

// Asks for delivery as a file by setting the type to NP_ASFILE, so the content arrives through
// StreamAsFile. The notify data is the Download that Request passed.
NPError NewStream(NPP, NPMIMEType, NPStream* stream, NPBool, uint16_t* type) {
  auto* d = static_cast<Download*>(stream->notifyData);
  d->events.append("new_stream " + std::to_string(stream->end));
  *type = NP_ASFILE;
  return NPERR_NO_ERROR;
}

NPError DestroyStream(NPP, NPStream* stream, NPReason reason) {
  static_cast<Download*>(stream->notifyData)->events.append("destroy_stream " + std::to_string(reason));
  return NPERR_NO_ERROR;
}

void StreamAsFile(NPP, NPStream* stream, const char* name) {
  auto* d = static_cast<Download*>(stream->notifyData);
  d->events.append(name ? "as_file" : "as_file without a name");
  // Reads the file during the call and keeps the bytes in the Download, with 1 << 20 (1048576) as
  // the size limit. A failed read leaves has_file false, which URLNotify treats as a reason to
  // retry.
  if (name) d->has_file = qor_platform::ReadWholeFile(name, &d->content, 1 << 20);
}

int32_t WriteReady(NPP, NPStream*) { return 0x0FFFFFFF; }

// Claims every byte as taken but only logs the length; the content is read from the file later.
int32_t Write(NPP, NPStream* stream, int32_t, int32_t length, void*) {
  static_cast<Download*>(stream->notifyData)->events.append("write " + std::to_string(length));
  return length;
}

void URLNotify(NPP, const char* url, NPReason reason, void* notify) {
  auto* d = static_cast<Download*>(notify);
  d->events.append("notify " + std::to_string(reason));
  d->reasons.append(reason);
  // Whether to retry depends on the file having been read, not on the reason. With retries_left at
  // 1, a first failure sends a second request and returns; a second failure falls through to the
  // report. A refused retry reports at once, as no further notification would come.
  if (!d->has_file && d->retries_left > 0) {
    --d->retries_left;
    if (Request(d) == NPERR_NO_ERROR) return;
  }
  Json::Value report(Json::objectValue);
  report["url"] = url;
  report["reasons"] = d->reasons;
  report["events"] = d->events;
  report["content"] = d->has_file ? Json::Value(d->content) : Json::Value();
  // The report is JSON inside a JavaScript string literal, so the page's downloaded function gets
  // text that it has to parse.
  EvaluateInPage(d->instance->npp, "downloaded(" + Quoted(Compact(report)) + ");");
}

// The name and description need no instance; the scriptable object does. That object is made on
// the first request and reused, so the page sees the same one each time.
NPError GetValue(NPP npp, NPPVariable variable, void* value) {
  static const char kName[] = "qor test plug-in";
  switch (variable) {
    case NPPVpluginNameString:
    case NPPVpluginDescriptionString: *static_cast<const char**>(value) = kName; return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject: {
      if (!npp || !npp->pdata) return NPERR_INVALID_INSTANCE_ERROR;
      auto* instance = static_cast<Instance*>(npp->pdata);
      if (!instance->script)
        instance->script = static_cast<PluginObject*>(g_browser->createobject(npp, &kObjectClass));
      if (!instance->script) return NPERR_OUT_OF_MEMORY_ERROR;
      *static_cast<NPObject**>(value) = g_browser->retainobject(instance->script);
      // The caller received a reference of its own through retainobject, besides the one the
      // instance keeps.
      return NPERR_NO_ERROR;
    }
  }
  return NPERR_GENERIC_ERROR;
}

NPError SetValue(NPP, NPNVariable, void*) { return NPERR_GENERIC_ERROR; }

}  // namespace

// Has to come before NP_Initialize: it clears g_problems, so findings made earlier would be lost.
// The table is checked before it is filled, since the size and the empty fields show only what the
// browser handed over.
TEST_PLUGIN_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* funcs) {
  if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
  g_problems.clear();
  g_entry_points_called = true;
  if (funcs->size != sizeof(NPPluginFuncs))
    g_problems.push_back("the plug-in table's size is " + std::to_string(funcs->size));
  if (funcs->version != 0 || funcs->newp || funcs->javaClass)
    g_problems.push_back("the plug-in table was not handed over empty");
  funcs->version = NP_VERSION_MINOR;
  funcs->newp = New;
  funcs->destroy = Destroy;
  funcs->setwindow = SetWindow;
  funcs->newstream = NewStream;
  funcs->destroystream = DestroyStream;
  funcs->asfile = StreamAsFile;
  funcs->writeready = WriteReady;
  funcs->write = Write;
  funcs->print = nullptr;
  funcs->event = nullptr;
  funcs->urlnotify = URLNotify;
  funcs->getvalue = GetValue;
  funcs->setvalue = SetValue;
  return NPERR_NO_ERROR;
}

TEST_PLUGIN_EXPORT NPError NP_Initialize(NPNetscapeFuncs* funcs) {
  if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
  if (!g_entry_points_called) g_problems.push_back("NP_Initialize came before NP_GetEntryPoints");
  // This check and the two after it only record what they find; setup goes on with the table as it
  // is.
  if (funcs->size != sizeof(NPNetscapeFuncs))
    g_problems.push_back("the browser table's size is " + std::to_string(funcs->size));
  if (funcs->version != NP_VERSION_MINOR)
    g_problems.push_back("the browser table's version is " + std::to_string(funcs->version));
  if (!funcs->memalloc || !funcs->memfree || !funcs->getvalue || !funcs->geturlnotify ||
      !funcs->getstringidentifier || !funcs->utf8fromidentifier || !funcs->createobject ||
      !funcs->retainobject || !funcs->releaseobject || !funcs->getproperty || !funcs->setproperty ||
      !funcs->evaluate || !funcs->releasevariantvalue)
    g_problems.push_back("the browser table lacks a function");
  g_browser = funcs;
  RegisterMethods();
  win::WNDCLASS wc{};
  // Without this style a window gets no double-click messages, and RecordInput would see only
  // single presses.
  wc.style = win::CS_DBLCLKS;
  wc.lpfnWndProc = ChildProc;
  wc.lpszClassName = kChildClass;
  win::RegisterClass(&wc);
  return NPERR_NO_ERROR;
}

TEST_PLUGIN_EXPORT NPError NP_Shutdown() {
  win::UnregisterClass(kChildClass, nullptr);
  g_methods.clear();
  g_browser = nullptr;
  // Reset so that the order of calls is checked afresh if the library is initialised again.
  g_entry_points_called = false;
  return NPERR_NO_ERROR;
}
