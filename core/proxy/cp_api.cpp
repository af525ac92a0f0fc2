/*
 * Turns plain C records into the values the command service works with, and answers back into
 * records. Each call converts its parameters first, gives pointers to them to a CmdInvokeProxy
 * made for that call, and maps the bool outcome to 0 or 1. CP_BeginProxy gives the object manager
 * and the window to the proxy register, and CP_EndProxy ends that; text answers are owned by the
 * caller until CP_FreeValue.
 */
#include "core/proxy/cp_api.h"

#include <cstring>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "core/object/object_manager.h"
#include "core/proxy/proxy_register.h"

namespace {

// The manager path the C API runs under: the root of the tree the centre receives.
constexpr char kCApiRoot[] = "qor_proxy_capi";

// The parameter Values of the records; false for a record that is none.
bool ToValues(const CP_VALUE* parameters, int count, std::vector<qor_value::Value>* values) {
  // A null array is accepted with a count of 0, which gives an empty list; a negative count fails.
  if (count < 0 || (count > 0 && !parameters)) return false;
  for (int i = 0; i < count; ++i) {
    const CP_VALUE& p = parameters[i];
    switch (p.type) {
      case 1: values->emplace_back(p.value.i); break;
      case 2: values->emplace_back(p.value.f); break;
      case 3:
        if (!p.value.text) return false;
        values->emplace_back(static_cast<const char*>(p.value.text));
        break;
      default: return false;
    }
  }
  return true;
}

// The pointers lead into the vector's own storage, so values must be complete before this runs and
// must not grow or go away while they are in use.
std::vector<qor_value::Value*> Pointers(std::vector<qor_value::Value>& values) {
  std::vector<qor_value::Value*> out;
  for (qor_value::Value& v : values) out.push_back(&v);
  return out;
}

}  // namespace

extern "C" {

int CP_BeginProxy(win::HWND window) {
  obj_system::ObjectManager* manager = obj_system::ObjectManager::GetInstance();
  // Set before the link starts, because a connection may report the tree, whose root node carries
  // this path, at once from another thread.
  manager->SetMgrPath(kCApiRoot);
  return cmd_system::ProxyRegister::GetInstance()->BeginProxy(manager, window) ? 0 : 1;
}

void CP_EndProxy() { cmd_system::ProxyRegister::GetInstance()->EndProxy(); }

int CP_PostCommand(const char* app_name, const char* path, const char* func_name,
                   const CP_VALUE* parameters, int count) {
  std::vector<qor_value::Value> values;
  if (!ToValues(parameters, count, &values)) return 1;
  std::vector<qor_value::Value*> params = Pointers(values);
  // One transaction, ended when the proxy goes.
  cmd_system::CmdInvokeProxy proxy(nullptr);
  return proxy.PostCommand(app_name, path, func_name, &params) ? 0 : 1;
}

int CP_SendCommand(const char* app_name, const char* path, const char* func_name,
                   const CP_VALUE* parameters, int count, CP_VALUE* result) {
  std::vector<qor_value::Value> values;
  if (!ToValues(parameters, count, &values)) return 1;
  std::vector<qor_value::Value*> params = Pointers(values);
  qor_value::Value answer;
  cmd_system::CmdInvokeProxy proxy(nullptr);
  // Without a result record no answer is asked for. On failure the caller's record stays as it
  // was.
  if (!proxy.SendCommand(app_name, path, func_name, &params, result ? &answer : nullptr,
                         cmd_system::CmdInvokeProxy::kInfinite)) {
    return 1;
  }
  if (!result) return 0;
  switch (answer.Type()) {
    case qor_value::kInt:
      result->type = 1;
      result->value.i = answer.Int();
      break;
    case qor_value::kFloat:
      result->type = 2;
      result->value.f = answer.Float();
      break;
    case qor_value::kString: {
      const char* text = answer.Str();
      const size_t n = std::strlen(text);
      result->type = 3;
      // One more than strlen for the terminator: "abc" has n = 3 and takes 4 chars. The array form
      // of new matches the delete[] in CP_FreeValue.
      result->value.text = new char[n + 1];
      std::memcpy(result->value.text, text, n + 1);
      break;
    }
    default:
      result->type = 0;
      result->value.i = 0;
      break;
  }
  return 0;
}

void CP_FreeValue(CP_VALUE* value) {
  if (!value || value->type != 3) return;
  delete[] value->value.text;
  // Clearing the pointer and the type makes a second call on the same record do nothing.
  value->value.text = nullptr;
  value->type = 0;
}

}  // extern "C"
