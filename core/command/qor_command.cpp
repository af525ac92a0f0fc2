/*
 * Turns a name or path into a fixed list of targets once, at construction, and later calls the
 * function on that list. Resolve records the outcome as a kind, and Invoke only switches on that
 * kind, so an object that registers in between is not picked up. Each target goes through
 * InvokeRegistered with its stored registration and the command's caller, and a refusal comes back
 * as flags that are logged at the end.
 */
#include "core/command/qor_command.h"

#include <cstring>
#include <utility>

#include "core/object/object_manager.h"
#include "core/object/object_registry_internal.h"
#include "core/object/template_manager.h"
#include "core/runtime/module_log.h"
#include "core/value/matrix.h"
#include "platform/text/dbcs.h"

namespace cmd_system {

namespace {

bool IsThisProcess(const std::string& app_name) {
  return app_name == "@" || app_name == obj_system::ObjectManager::GetAppName();
}

}  // namespace

QorCommand::QorCommand(const char* app_name, const char* path, const char* func_name)
    : qor_com::CUnknown("QorCommand", nullptr) {
  request_.ver = 1;
  request_.app_name = app_name ? app_name : "";
  request_.path_name = path ? path : "";
  request_.func_name = func_name ? func_name : "";
  Resolve();
}

QorCommand::QorCommand(IQorObject* target, const char* func_name)
    : QorCommand(obj_system::ObjectManager::GetRegistration(target), func_name) {}

// A given object skips Resolve, so the registration passed in is kept as it stands and not looked
// up afresh.
QorCommand::QorCommand(const obj_system::Registration& target, const char* func_name)
    : qor_com::CUnknown("QorCommand", nullptr) {
  request_.ver = 1;
  request_.app_name = "@";
  request_.func_name = func_name ? func_name : "";
  if (target.object) {
    targets_.push_back(target);
    kind_ = kSingle;
  } else {
    request_.path_name = "*";
    Resolve();
  }
}

QorCommand::~QorCommand() = default;

com::HRESULT QorCommand::QueryInterface(com::REFIID iid, void** out) {
  return GetOwner()->QueryInterface(iid, out);
}
com::ULONG QorCommand::AddRef() { return GetOwner()->AddRef(); }
com::ULONG QorCommand::Release() { return GetOwner()->Release(); }

const char* QorCommand::GetAppName() { return request_.app_name.c_str(); }
const char* QorCommand::GetPath() { return request_.path_name.c_str(); }
const char* QorCommand::GetFuncName() { return request_.func_name.c_str(); }

// The pointer leads into the parameter vector, so a later AddParam may invalidate it. Without
// parameters it is null and the count 0.
int QorCommand::GetParams(qor_value::Value** first) {
  if (first) *first = request_.params.empty() ? nullptr : request_.params.data();
  return static_cast<int>(request_.params.size());
}

void QorCommand::AddParam(const qor_value::Value& value) { request_.params.push_back(value); }
void QorCommand::AddParam(qor_value::Value&& value) { request_.params.push_back(std::move(value)); }

// The pointers come without their registrations: they tell what was resolved, not what is still in
// the tree.
std::vector<IQorObject*> QorCommand::GetQorObjs() const {
  std::vector<IQorObject*> objects;
  objects.reserve(targets_.size());
  for (const obj_system::Registration& target : targets_) objects.push_back(target.object);
  return objects;
}

void QorCommand::Resolve() {
  if (!IsThisProcess(request_.app_name)) {
    kind_ = kRemote;
    return;
  }
  // One hold of the tree's lock, so that each target's registration is the
  // one it was found in.
  qor_base::AutoLock hold(obj_system::TheRegistry().cs_ins_map_);
  const std::string& path = request_.path_name;
  if (IQorObject* object = obj_system::ObjectManager::GetInsByPath(path.c_str())) {
    targets_.push_back(obj_system::ObjectManager::GetRegistration(object));
    kind_ = kSingle;
    return;
  }
  // In GBK the second byte of a character can equal a backslash, so a plain byte search could cut
  // a character in half. "A\B\C" gives the parent "A\B" and the segment "C"; "C" alone gives an
  // empty parent.
  const size_t cut = qor_platform::GbkFindLast(path, '\\');
  const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
  const std::string segment = cut == std::string::npos ? path : path.substr(cut + 1);
  std::vector<IQorObject*> found;
  obj_system::ObjectManager::GetInstance()->GetSubNodes(parent.c_str(), segment.c_str(), found, true);
  if (!found.empty()) {
    for (IQorObject* object : found)
      targets_.push_back(obj_system::ObjectManager::GetRegistration(object));
    // Even a single match counts as several, so its answer arrives as a 1-by-1 matrix and not as a
    // bare value.
    kind_ = kSeveral;
    return;
  }
  // The two kinds differ in what Invoke returns: true for nothing to do, false for unresolved. An
  // empty parent is always unresolved.
  kind_ = !parent.empty() && obj_system::ObjectManager::GetInsByPath(parent.c_str()) ? kNothingToDo
                                                                                     : kUnresolved;
}

bool QorCommand::Invoke(qor_value::Value* result) {
  // Without a result of the caller's, a scratch Value of this thread's.
  thread_local qor_value::Value scratch;
  const bool caller_result = result != nullptr;
  if (!result) result = &scratch;
  *result = 6;
  // A built-in command is passed no result to fill, so its caller finds the 6 even after a
  // success.
  const bool builtin = obj_system::TemplateManager::GetCmdIDByName(GetFuncName()) != 0;
  uint32_t refused = 0;  // the flags of a mark that refused the caller
  bool ok = false;
  switch (kind_) {
    case kSingle:
      ok = obj_system::InvokeRegistered(targets_.front(), this, builtin ? nullptr : result, builtin,
                                        caller_, &refused);
      break;
    case kSeveral: {
      std::vector<qor_value::Value> answers;
      // One success is enough for true. Failed targets leave no gap: if the second of three fails,
      // the matrix has two rows and row 1 holds the third target's answer.
      for (const obj_system::Registration& target : targets_) {
        qor_value::Value answer;
        if (obj_system::InvokeRegistered(target, this, builtin ? nullptr : &answer, builtin, caller_,
                                         &refused)) {
          ok = true;
          if (!builtin) answers.push_back(std::move(answer));
        }
      }
      if (!builtin && caller_result && !answers.empty()) {
        qor_value::Matrix* m = result->ToMatrix(static_cast<uint32_t>(answers.size()), 1u);
        for (size_t i = 0; i < answers.size(); ++i) m->SetAt(static_cast<uint32_t>(i), 0u, answers[i]);
      }
      break;
    }
    case kNothingToDo: ok = true; break;
    default: break;
  }
  // The stricter mark is tested first, so a method with both marks logs the in-process text. A
  // fan-out can log this and still return true, when other targets ran.
  if (refused & obj_system::kFuncInProcessOnly) {
    QOR_CORE_LOG(kError, "命令调度：%s调用的命令(%s)只能在进程内调用，拒绝执行！",
                 obj_system::CallerName(caller_), GetFuncName());
  } else if (refused) {
    QOR_CORE_LOG(kError, "命令调度：%s调用的命令(%s)只能在进程内或由脚本调用，拒绝执行！",
                 obj_system::CallerName(caller_), GetFuncName());
  }
  return ok;
}

}  // namespace cmd_system
