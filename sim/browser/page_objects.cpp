// The page's own objects: the window object the plug-in asks for
// (NPNVWindowNPObject), whose "location" object has the page address as
// "href". Properties the plug-in sets on the window are kept on it (copied:
// strings into the browser's memory, objects with a reference of the
// browser's own) and read back; "location" and "href" cannot be set, as the
// simulator does not navigate.
#include <map>
#include <new>

#include "sim/browser/session_internal.h"
#include "sim/browser/utf8_internal.h"

namespace sim_browser {
namespace detail {

using namespace npapi;

namespace {

struct PageObject : NPObject {
  bool is_window = false;
  NPObject* location = nullptr;  // the window's, made on first read; one reference of the browser's
  std::map<NPIdentifier, NPVariant> properties;
};

Session& S() { return *Session::Current(); }

bool Named(NPIdentifier name, const char* text) {
  const std::string* n = S().NameOf(name);
  return n && *n == text;
}

NPObject* Allocate(NPP, NPClass*);
void Deallocate(NPObject* object);
bool HasMethod(NPObject*, NPIdentifier) { return false; }
bool HasProperty(NPObject* object, NPIdentifier name);
bool GetPropertyOf(NPObject* object, NPIdentifier name, NPVariant* result);
bool SetPropertyOf(NPObject* object, NPIdentifier name, const NPVariant* value);

NPClass kWindowClass = {
    NP_CLASS_STRUCT_VERSION, Allocate,      Deallocate, nullptr, HasMethod, nullptr, nullptr, HasProperty,
    GetPropertyOf,           SetPropertyOf, nullptr,    nullptr, nullptr};
NPClass kLocationClass = {
    NP_CLASS_STRUCT_VERSION, Allocate,      Deallocate, nullptr, HasMethod, nullptr, nullptr, HasProperty,
    GetPropertyOf,           SetPropertyOf, nullptr,    nullptr, nullptr};

NPObject* Allocate(NPP, NPClass* cls) {
  auto* object = new (std::nothrow) PageObject;
  if (object) object->is_window = cls == &kWindowClass;
  return object;
}

// Gives up what the browser keeps of a property value.
void Drop(NPVariant* kept) {
  if (kept->type == NPVariantType::String) {
    S().MemFree(const_cast<NPUTF8*>(kept->value.stringValue.UTF8Characters), "the page's window object");
  } else if (kept->type == NPVariantType::Object) {
    S().ReleaseOwn(kept->value.objectValue);
  }
  VOID_TO_NPVARIANT(*kept);
}

void Deallocate(NPObject* object) {
  auto* page = static_cast<PageObject*>(object);
  for (auto& entry : page->properties) Drop(&entry.second);
  if (page->location) S().ReleaseOwn(page->location);
  delete page;
}

bool HasProperty(NPObject* object, NPIdentifier name) {
  auto* page = static_cast<PageObject*>(object);
  if (!page->is_window) return Named(name, "href");
  return Named(name, "location") || page->properties.count(name);
}

// A copy of a variant the browser keeps, or false when it cannot keep it.
bool Copy(const NPVariant& from, NPVariant* to, const char* who) {
  *to = from;
  if (from.type == NPVariantType::String) {
    std::string text(from.value.stringValue.UTF8Characters ? from.value.stringValue.UTF8Characters : "",
                     from.value.stringValue.UTF8Characters ? from.value.stringValue.UTF8Length : 0);
    if (!IsValidUtf8(text)) {
      S().Report(std::string(who) + ": a string that is not UTF-8");
      return false;
    }
    auto* chars = static_cast<NPUTF8*>(S().MemCopy(text));
    if (!chars) return false;
    STRINGN_TO_NPVARIANT(chars, static_cast<uint32_t>(text.size()), *to);
  } else if (from.type == NPVariantType::Object) {
    if (!S().IsAlive(from.value.objectValue)) {
      S().Report(std::string(who) + ": an object that is not alive");
      return false;
    }
    S().Retain(from.value.objectValue, who);
    S().Adopt(from.value.objectValue);
  }
  return true;
}

// What the caller gets: a copy it owns (memory and references of its own).
bool Give(const NPVariant& value, NPVariant* result) {
  if (value.type == NPVariantType::String) {
    std::string text(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length);
    auto* chars = static_cast<NPUTF8*>(S().MemCopy(text));
    if (!chars) return false;
    STRINGN_TO_NPVARIANT(chars, static_cast<uint32_t>(text.size()), *result);
    return true;
  }
  *result = value;
  if (value.type == NPVariantType::Object)
    S().Retain(value.value.objectValue, "the page's window object");
  return true;
}

bool GetPropertyOf(NPObject* object, NPIdentifier name, NPVariant* result) {
  auto* page = static_cast<PageObject*>(object);
  VOID_TO_NPVARIANT(*result);
  if (!page->is_window) {
    if (!Named(name, "href")) return true;
    const std::string& href = S().address();
    auto* chars = static_cast<NPUTF8*>(S().MemCopy(href));
    if (!chars) return false;
    STRINGN_TO_NPVARIANT(chars, static_cast<uint32_t>(href.size()), *result);
    return true;
  }
  if (Named(name, "location")) {
    if (!page->location) {
      page->location = S().CreateObject(nullptr, &kLocationClass);
      if (!page->location) return false;
      S().Adopt(page->location);  // the creation's reference is the window's
    }
    OBJECT_TO_NPVARIANT(S().Retain(page->location, "the page's window object"), *result);
    return true;
  }
  auto it = page->properties.find(name);
  return it == page->properties.end() || Give(it->second, result);
}

bool SetPropertyOf(NPObject* object, NPIdentifier name, const NPVariant* value) {
  auto* page = static_cast<PageObject*>(object);
  if (!page->is_window || !value || Named(name, "location")) return false;
  NPVariant copy;
  if (!Copy(*value, &copy, "NPN_SetProperty")) return false;
  auto it = page->properties.find(name);
  if (it != page->properties.end()) {
    Drop(&it->second);
    it->second = copy;
  } else {
    page->properties.emplace(name, copy);
  }
  return true;
}

}  // namespace

NPObject* Session::WindowObject() {
  if (!window_object_) {
    window_object_ = CreateObject(nullptr, &kWindowClass);
    if (!window_object_) return nullptr;
    Adopt(window_object_);  // the creation's reference is the browser's
  }
  return Retain(window_object_, "NPN_GetValue");
}

void Session::ReleasePageObjects() {
  if (window_object_ && IsAlive(window_object_)) ReleaseOwn(window_object_);
  if (!IsAlive(window_object_)) window_object_ = nullptr;
}

bool Session::GetProperty(NPObject* object, NPIdentifier name, NPVariant* result, const char* who) {
  if (!result) return false;
  VOID_TO_NPVARIANT(*result);
  if (!IsAlive(object)) {
    Report(std::string(who) + ": an object that is not alive");
    return false;
  }
  if (!NameOf(name)) {
    Report(std::string(who) + ": an identifier the browser did not give");
    return false;
  }
  NPClass* cls = object->_class;
  return cls->getProperty && cls->getProperty(object, name, result);
}

bool Session::SetProperty(NPObject* object, NPIdentifier name, const NPVariant* value, const char* who) {
  if (!IsAlive(object)) {
    Report(std::string(who) + ": an object that is not alive");
    return false;
  }
  if (!NameOf(name)) {
    Report(std::string(who) + ": an identifier the browser did not give");
    return false;
  }
  NPClass* cls = object->_class;
  return value && cls->setProperty && cls->setProperty(object, name, value);
}

}  // namespace detail
}  // namespace sim_browser
