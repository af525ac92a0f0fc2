// Script between page and plug-in: the page's calls on an embed's scriptable
// object, with arguments from JSON, and the scripts the plug-in has the page
// evaluate, recorded in order with the element that asked.
#include <cmath>
#include <cstdio>

#include "sim/browser/session_internal.h"
#include "sim/browser/utf8_internal.h"

namespace sim_browser {
namespace detail {

using namespace npapi;

namespace {

// The index must lie below text.size(); both callers pass the position of a bad byte found inside
// the text. Without the cast through unsigned char, a byte such as 0xC4 could be sign-extended and
// print as 0xFFFFFFC4.
std::string ByteAt(const std::string& text, size_t at) {
  char where[64];
  snprintf(where, sizeof where, "byte %zu of %zu is 0x%02X", at, text.size(),
           static_cast<unsigned>(static_cast<unsigned char>(text[at])));
  return where;
}

}  // namespace

bool Session::Evaluate(NPP npp, NPObject* object, const NPString* script, NPVariant* result) {
  // Voided first, so that a refused script still leaves the plug-in a valid variant. Success
  // answers void too, since the script is recorded and not run.
  if (result) VOID_TO_NPVARIANT(*result);
  EmbedState* e = EmbedOf(npp);
  if (!e) {
    Report("NPN_Evaluate: an instance handle the browser did not give");
    return false;
  }
  if (!IsAlive(object)) {
    Report("NPN_Evaluate: an object that is not alive");
    return false;
  }
  // A null pointer with length 0 passes as an empty script; only a null with a length is refused.
  if (!script || (!script->UTF8Characters && script->UTF8Length)) {
    Report("NPN_Evaluate: no script");
    return false;
  }
  std::string text(script->UTF8Characters ? script->UTF8Characters : "", script->UTF8Length);
  size_t bad = FirstInvalidUtf8(text.data(), text.size());
  if (bad != text.size()) {
    Report("NPN_Evaluate: the script of embed \"" + e->embed->id + "\" is not UTF-8 (" +
           ByteAt(text, bad) + ")");
    return false;
  }
  // The limit covers components' calls as well, which share this list.
  if (callbacks_.size() >= kMaxCallbacks) {
    Report("NPN_Evaluate: more than " + std::to_string(kMaxCallbacks) + " callbacks");
    return false;
  }
  Callback c;
  c.embed = e->embed->id;
  c.element = e->embed->element_id;
  c.script = std::move(text);
  callbacks_.push_back(std::move(c));
  // Counts recorded scripts only; a pump waiting for scripts compares this with the count at its
  // own start.
  ++scripts_;
  return true;
}

// The kept object is checked again on each use: if it has died meanwhile, the pointer is dropped
// without a release and the plug-in is asked anew.
NPObject* Session::Scriptable(EmbedState& e) {
  if (e.scriptable && IsAlive(e.scriptable)) return e.scriptable;
  e.scriptable = nullptr;
  NPObject* object = nullptr;
  NPError err = plugin_.getvalue(&e.npp, NPPVpluginScriptableNPObject, &object);
  if (err != NPERR_NO_ERROR || !object) {
    Report("embed \"" + e.embed->id + "\" gives no scriptable object (NPP_GetValue " +
           std::to_string(NPPVpluginScriptableNPObject) + " answered " + std::to_string(err) + ")");
    return nullptr;
  }
  if (!IsAlive(object)) {
    Report("embed \"" + e.embed->id + "\" gives a scriptable object that NPN_CreateObject did not make");
    return nullptr;
  }
  Adopt(object);  // the reference NPP_GetValue handed over
  e.scriptable = object;
  return object;
}

bool Session::Call(const std::string& embed, const std::string& method, const Json::Value& args,
                   Json::Value* result) {
  *result = Json::Value(Json::objectValue);
  if (!initialized_ || finished_) {
    Report("a call of " + method + " outside a running page");
    return false;
  }
  EmbedState* e = EmbedNamed(embed);
  if (!e || !e->alive) {
    Report("a call of " + method + " on embed \"" + embed + "\", which is not alive");
    return false;
  }
  NPObject* object = Scriptable(*e);
  if (!object) return false;
  NPIdentifier name = Identifier(method);
  // The variants point into these strings. Reserving one slot per argument keeps push_back from
  // reallocating, which would move short strings and leave earlier variants dangling.
  std::vector<std::string> strings;
  strings.reserve(args.size());
  std::vector<NPVariant> argv(args.size());
  for (Json::ArrayIndex i = 0; i < args.size(); ++i) {
    const Json::Value& a = args[i];
    NPVariant& v = argv[i];
    if (a.isNull()) {
      NULL_TO_NPVARIANT(v);
    } else if (a.isBool()) {
      BOOLEAN_TO_NPVARIANT(a.asBool(), v);
    } else if ((a.type() == Json::intValue || a.type() == Json::uintValue) && a.isInt()) {
      // The type is tested as well because isInt also accepts 3.0: 3 goes as int32, 3.0 as double,
      // and 3000000000, too large for int32, falls through to double.
      INT32_TO_NPVARIANT(a.asInt(), v);
    } else if (a.isNumeric()) {
      DOUBLE_TO_NPVARIANT(a.asDouble(), v);
    } else {
      strings.push_back(a.asString());
      STRINGN_TO_NPVARIANT(strings.back().data(), static_cast<uint32_t>(strings.back().size()), v);
    }
  }
  // Void until the plug-in writes it, so that the switch below reads a valid type when no method
  // ran.
  NPVariant out;
  VOID_TO_NPVARIANT(out);
  NPClass* cls = object->_class;
  bool ok = false;
  // hasMethod is optional: a class without it goes straight to invoke.
  if (cls->hasMethod && !cls->hasMethod(object, name)) {
    (*result)["error"] = "no such method";
  } else if (cls->invoke) {
    ok = cls->invoke(object, name, argv.data(), static_cast<uint32_t>(argv.size()), &out);
  }
  (*result)["ok"] = ok;
  // Kept apart from ok, which records what invoke answered. A missing or failing method still
  // returns true from here; only a result that cannot be recorded makes it false.
  bool fine = true;
  switch (out.type) {
    case NPVariantType::Void: (*result)["type"] = "void"; break;
    case NPVariantType::Null: (*result)["type"] = "null"; break;
    case NPVariantType::Bool:
      (*result)["type"] = "bool";
      (*result)["result"] = out.value.boolValue;
      break;
    case NPVariantType::Int32:
      (*result)["type"] = "int32";
      (*result)["result"] = out.value.intValue;
      break;
    // JSON has no infinity or NaN, so these are recorded as null with the type still double.
    case NPVariantType::Double:
      (*result)["type"] = "double";
      (*result)["result"] =
          std::isfinite(out.value.doubleValue) ? Json::Value(out.value.doubleValue) : Json::Value();
      break;
    case NPVariantType::String: {
      (*result)["type"] = "string";
      const NPString& s = out.value.stringValue;
      std::string text(s.UTF8Characters ? s.UTF8Characters : "", s.UTF8Characters ? s.UTF8Length : 0);
      size_t bad = FirstInvalidUtf8(text.data(), text.size());
      if (bad != text.size()) {
        // The record keeps its type but gets no result; the string's memory is still released
        // below.
        Report("the result of " + method + " on embed \"" + embed + "\" is not UTF-8 (" +
               ByteAt(text, bad) + ")");
        fine = false;
      } else {
        (*result)["result"] = text;
      }
      break;
    }
    case NPVariantType::Object: (*result)["type"] = "object"; break;
    default:
      Report("the result of " + method + " on embed \"" + embed + "\" has an unknown variant type");
      // Voided so that the release below does not act on a value of unknown kind.
      VOID_TO_NPVARIANT(out);
      fine = false;
  }
  // Only strings and objects hold anything to give back.
  if (out.type == NPVariantType::String || out.type == NPVariantType::Object)
    ReleaseVariant(&out, ("the result of " + method).c_str());
  return fine;
}

}  // namespace detail
}  // namespace sim_browser
