/*
 * Takes a text or a named function through compile, link and run, with RunBegin sent once linking
 * has succeeded. Program takes over the root's reference in Link, so the early returns need no
 * Release.
 */
#include "script/v2/compile_driver_internal.h"
#include "script/v2/engine_internal.h"

namespace qor_script_v2 {

bool Engine::RunModuleText(const std::string& text, const std::string& name, const RunContext& context) {
  CompileDriver driver(cache_, context.client, context.task_id);
  qor_calculate::IRCode* root = driver.FromText(text, name);
  if (!root) return false;
  Program program;
  Linker linker(driver, sources_);
  if (!linker.Link(root, &program)) return false;
  context.client->RunBegin(context.task_id);
  // Module 0 is the root, which Link adds first; -1 names no function but the top-level
  // statements.
  return Execute(program, Target{0, -1}, {}, context, nullptr);
}

bool Engine::RunFunction(const std::string& source, const std::string& function,
                         std::vector<qor_value::Value> args, qor_value::Value* result,
                         const RunContext& context) {
  // Cleared first, so the early returns leave null.
  if (result) *result = qor_value::Value();
  CompileDriver driver(cache_, context.client, context.task_id);
  Linker linker(driver, sources_);
  // With an empty source, the function's own name finds the module.
  qor_calculate::IRCode* root = linker.ModuleNamed(source.empty() ? function : source);
  if (!root) return false;
  Program program;
  Target entry;
  if (!linker.Link(root, &program) ||
      !linker.Entry(&program, function, static_cast<int32_t>(args.size()), &entry)) {
    return false;
  }
  context.client->RunBegin(context.task_id);
  qor_value::Value value;
  if (!Execute(program, entry, std::move(args), context, &value)) return false;
  if (result) *result = std::move(value);
  return true;
}

}  // namespace qor_script_v2
