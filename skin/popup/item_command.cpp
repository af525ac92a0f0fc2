/*
 * Turns an item's relative path into a full one and passes the call to the command proxy, sent or
 * posted. The object's own path supplies the replacement text, and the parameters go as pointers
 * into a local copy.
 */
#include <string>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "core/object/object_manager.h"
#include "platform/text/dbcs.h"
#include "skin/popup/item_command_internal.h"

namespace qor_skin {

namespace {

// Every occurrence of `what` in `text` replaced by `with`.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text; rescanning it would never end when `with` itself
  // contains `what`.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

bool RunItemCommand(IQorObject* own_object, const ItemCommand& command) {
  const std::string application = command.application.IsEmpty() ? "@" : command.application.GetString();
  const char* own_path = obj_system::ObjectManager::GetPathByIns(own_object);
  const std::string own = own_path ? own_path : "";
  std::string path(command.path.GetString(), static_cast<size_t>(command.path.GetLength()));
  // ".." is tested first because "." matches it too. For own "TestHost\view", "..\D" becomes
  // "TestHost\D" and ".\D" becomes "TestHost\view\D".
  if (path.find("..") != std::string::npos) {
    // In GBK a backslash byte can be the second half of a character, so a plain byte search could
    // cut one in two.
    const size_t slash = qor_platform::GbkFindLast(own, '\\');
    path = ReplaceAll(path, "..", slash == std::string::npos ? own : own.substr(0, slash));
  } else if (path.find('.') != std::string::npos) {
    path = ReplaceAll(path, ".", own);
  }
  std::vector<qor_value::Value> copy = command.params;
  std::vector<qor_value::Value*> params;
  for (qor_value::Value& v : copy) params.push_back(&v);
  cmd_system::CmdInvokeProxy proxy(nullptr);
  if (command.synchronous)
    return proxy.SendCommand(application.c_str(), path.c_str(), command.function, &params, nullptr,
                             cmd_system::CmdInvokeProxy::kInfinite);
  return proxy.PostCommand(application.c_str(), path.c_str(), command.function, &params);
}

}  // namespace qor_skin
