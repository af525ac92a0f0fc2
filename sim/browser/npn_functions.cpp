// The browser functions handed to the plug-in. Each finds the running
// session, refuses a call from any thread but the main one (reported), and
// checks what the plug-in hands it before it touches anything.
#include <string>

#include "sim/browser/session_internal.h"
#include "sim/browser/utf8_internal.h"

namespace sim_browser {
namespace detail {

namespace npn {
namespace {

using namespace npapi;

// The common gate of the functions below. With no session, or on the wrong thread, it gives null,
// and each caller then answers with its own failure value without touching its arguments.
Session* On(const char* function) {
  Session* s = Session::Current();
  return s && s->OnMainThread(function) ? s : nullptr;
}

void* MemAlloc(uint32_t size) {
  Session* s = On("NPN_MemAlloc");
  return s ? s->MemAlloc(size) : nullptr;
}

void MemFree(void* p) {
  if (Session* s = On("NPN_MemFree")) s->MemFree(p, "NPN_MemFree");
}

// Checks the session, then the instance, then the output pointer, so nothing is written through
// value until all three hold.
NPError GetValue(NPP npp, NPNVariable variable, void* value) {
  Session* s = On("NPN_GetValue");
  if (!s) return NPERR_GENERIC_ERROR;
  if (!s->EmbedOf(npp)) {
    s->Report("NPN_GetValue: an instance handle the browser did not give");
    return NPERR_INVALID_INSTANCE_ERROR;
  }
  if (!value) return NPERR_INVALID_PARAM;
  switch (variable) {
    // The pointer is stored even when it is null, and the return code tells the plug-in whether
    // there is an object to use.
    case NPNVWindowNPObject: {
      NPObject* window = s->WindowObject();
      *static_cast<NPObject**>(value) = window;
      return window ? NPERR_NO_ERROR : NPERR_OUT_OF_MEMORY_ERROR;
    }
    case NPNVnetscapeWindow: *static_cast<win::HWND*>(value) = s->frame(); return NPERR_NO_ERROR;
  }
  // A variable not handled above leaves value untouched.
  return NPERR_GENERIC_ERROR;
}

NPError GetURLNotify(NPP npp, const char* url, const char* target, void* notify) {
  Session* s = On("NPN_GetURLNotify");
  return s ? s->RequestUrl(npp, url, target, notify) : NPERR_GENERIC_ERROR;
}

NPIdentifier GetStringIdentifier(const NPUTF8* name) {
  Session* s = On("NPN_GetStringIdentifier");
  // A missing name gives null without a report, unlike a name with broken encoding.
  if (!s || !name) return nullptr;
  std::string text(name);
  if (!IsValidUtf8(text)) {
    s->Report("NPN_GetStringIdentifier: a name that is not UTF-8");
    return nullptr;
  }
  return s->Identifier(text);
}

// The plug-in gets its own copy from the NPN_MemAlloc pool, which it must give back through
// NPN_MemFree. The result is also null when that pool cannot supply the copy.
NPUTF8* UTF8FromIdentifier(NPIdentifier identifier) {
  Session* s = On("NPN_UTF8FromIdentifier");
  if (!s) return nullptr;
  const std::string* name = s->NameOf(identifier);
  if (!name) {
    s->Report("NPN_UTF8FromIdentifier: an identifier the browser did not give");
    return nullptr;
  }
  return static_cast<NPUTF8*>(s->MemCopy(*name));
}

NPObject* CreateObject(NPP npp, NPClass* cls) {
  Session* s = On("NPN_CreateObject");
  if (!s) return nullptr;
  // A null instance is allowed here and passed on to the class; only a non-null handle has to be
  // one the browser gave.
  if (npp && !s->EmbedOf(npp)) {
    s->Report("NPN_CreateObject: an instance handle the browser did not give");
    return nullptr;
  }
  return s->CreateObject(npp, cls);
}

// When the call is refused the same pointer comes back, but its count has not been raised.
NPObject* RetainObject(NPObject* object) {
  Session* s = On("NPN_RetainObject");
  return s ? s->Retain(object, "NPN_RetainObject") : object;
}

void ReleaseObject(NPObject* object) {
  if (Session* s = On("NPN_ReleaseObject")) s->Release(object, "NPN_ReleaseObject");
}

// The instance serves only as a check here; the session's lookup works from the object and the
// name.
bool GetProperty(NPP npp, NPObject* object, NPIdentifier name, NPVariant* result) {
  Session* s = On("NPN_GetProperty");
  if (!s) return false;
  if (!s->EmbedOf(npp)) {
    s->Report("NPN_GetProperty: an instance handle the browser did not give");
    return false;
  }
  return s->GetProperty(object, name, result, "NPN_GetProperty");
}

bool SetProperty(NPP npp, NPObject* object, NPIdentifier name, const NPVariant* value) {
  Session* s = On("NPN_SetProperty");
  if (!s) return false;
  if (!s->EmbedOf(npp)) {
    s->Report("NPN_SetProperty: an instance handle the browser did not give");
    return false;
  }
  return s->SetProperty(object, name, value, "NPN_SetProperty");
}

// The instance handle is handed on to the session's Evaluate along with the script.
bool Evaluate(NPP npp, NPObject* object, NPString* script, NPVariant* result) {
  Session* s = On("NPN_Evaluate");
  return s && s->Evaluate(npp, object, script, result);
}

// The function's name goes along so that a report about the string or object inside the variant
// names the call that caused it.
void ReleaseVariantValue(NPVariant* variant) {
  if (Session* s = On("NPN_ReleaseVariantValue")) s->ReleaseVariant(variant, "NPN_ReleaseVariantValue");
}

}  // namespace
}  // namespace npn

// Builds the table by value, so the caller owns the copy and must keep it for as long as the
// plug-in uses its address.
npapi::NPNetscapeFuncs Session::BrowserFunctions() {
  using namespace npn;
  using namespace npapi;
  // The empty braces zero the whole table first, so an entry not set below is a null pointer that
  // a plug-in can test for.
  NPNetscapeFuncs f{};
  f.size = sizeof f;
  f.version = NP_VERSION_MINOR;
  // The npn:: prefix is needed: inside a Session member, a bare MemAlloc would name the session's
  // own method, which is not a plain function pointer.
  f.memalloc = npn::MemAlloc;
  f.memfree = npn::MemFree;
  f.getvalue = npn::GetValue;
  f.geturlnotify = npn::GetURLNotify;
  f.getstringidentifier = npn::GetStringIdentifier;
  f.utf8fromidentifier = npn::UTF8FromIdentifier;
  f.createobject = npn::CreateObject;
  f.retainobject = npn::RetainObject;
  f.releaseobject = npn::ReleaseObject;
  f.getproperty = npn::GetProperty;
  f.setproperty = npn::SetProperty;
  f.evaluate = npn::Evaluate;
  f.releasevariantvalue = npn::ReleaseVariantValue;
  return f;
}

}  // namespace detail
}  // namespace sim_browser
