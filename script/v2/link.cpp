/*
 * Joins a root module and the modules its calls reach into one Program, with call targets settled
 * before the run. Link must come first, as it puts the root at index 0; Entry then finds the
 * function to start. Resolve serves both: it loads a module by name through Load, hands its
 * reference to Add and remembers the target in resolved_. Program releases the references at its
 * end.
 */
#include "script/v2/program_internal.h"

namespace qor_script_v2 {

Program::~Program() {
  for (Linked& m : modules_) m.code->Release();
}

void Linker::Report(const std::string& text, int line, int column) {
  driver_.client()->Output(driver_.id(), ("链接错误：" + text).c_str(), line, column);
}

bool Linker::Load(const std::string& name, FoundModule* found, qor_calculate::IRCode** code) {
  const std::string path = sources_.FilePathFor(name);
  if (!path.empty()) {
    // A current cached file spares reading it again; otherwise Find decides between a file and a
    // text.
    if ((*code = driver_.CachedFile(path))) {
      found->is_file = true;
      found->path = path;
      return true;
    }
  }
  if (!sources_.Find(name, found)) return false;
  *code = found->is_file ? driver_.FromFile(found->path) : driver_.FromText(found->text, found->path);
  // True says the module was found, not that it compiled: *code may be null.
  return true;
}

qor_calculate::IRCode* Linker::ModuleNamed(const std::string& name) {
  FoundModule found;
  qor_calculate::IRCode* code = nullptr;
  if (!Load(name, &found, &code)) {
    Report("找不到模块" + name, -1, -1);
    return nullptr;
  }
  return code;
}

int32_t Linker::Add(Program* program, qor_calculate::IRCode* code) {
  // Takes over the caller's reference. A module already in the list keeps its one reference, and
  // the second is given back.
  for (size_t i = 0; i < program->modules_.size(); ++i) {
    if (program->modules_[i].code == code) {
      code->Release();  // held already
      return static_cast<int32_t>(i);
    }
  }
  const Module& module = ModuleOf(code);
  program->modules_.push_back(Program::Linked{code, &module, std::vector<Target>(module.externs.size())});
  return static_cast<int32_t>(program->modules_.size() - 1);
}

bool Linker::Resolve(Program* program, const ExternRef& call, const std::string& caller, Target* target) {
  auto known = resolved_.find(call.name);
  // A name is loaded once per linker; later calls to it reach just the argument check below.
  if (known == resolved_.end()) {
    if (program->modules_.size() >= kMaxLinkedModules) {
      Report("链接的模块太多", call.line, call.column);
      return false;
    }
    FoundModule found;
    qor_calculate::IRCode* code = nullptr;
    if (!Load(call.name, &found, &code)) {
      Report(caller + "调用的函数" + call.name + "没有定义", call.line, call.column);
      return false;
    }
    if (!code) return false;  // its compile reported why
    const int32_t index = Add(program, code);
    const int32_t function = program->module(index).Find(call.name);
    if (function < 0) {
      Report("模块" + found.path + "中没有函数" + call.name, call.line, call.column);
      return false;
    }
    known = resolved_.emplace(call.name, Target{index, function}).first;
  }
  const Target t = known->second;
  const int32_t params = program->function(t).params;
  // A negative argc skips the check, which Entry uses to make its own report.
  if (call.argc >= 0 && call.argc != params) {
    Report("函数" + call.name + "需要" + std::to_string(params) + "个参数", call.line, call.column);
    return false;
  }
  *target = t;
  return true;
}

bool Linker::Link(qor_calculate::IRCode* root, Program* program) {
  Add(program, root);
  // Modules join the list as they are reached; each is linked once.
  for (size_t m = 0; m < program->modules_.size(); ++m) {
    const Module& module = *program->modules_[m].module;
    const std::string caller = m == 0 ? std::string() : "模块" + module.name + "中";
    for (size_t e = 0; e < module.externs.size(); ++e) {
      Target t;
      if (!Resolve(program, module.externs[e], caller, &t)) return false;
      // Resolve may have grown modules_, so the element is looked up again here; module above
      // refers to the Module itself, which does not move.
      program->modules_[m].links[e] = t;
    }
  }
  return true;
}

bool Linker::Entry(Program* program, const std::string& name, int32_t argc, Target* target) {
  const int32_t own = program->module(0).Find(name);
  if (own >= 0) {
    *target = Target{0, own};
  } else {
    ExternRef call{name, -1, -1, -1};
    if (!Resolve(program, call, std::string(), target)) return false;
    // Whatever the entry's module calls is linked too.
    for (size_t m = 1; m < program->modules_.size(); ++m) {
      // Index 0 was done by Link. Other modules linked there run through again at little cost, as
      // their names are in resolved_.
      const Module& module = *program->modules_[m].module;
      for (size_t e = 0; e < module.externs.size(); ++e) {
        Target t;
        if (!Resolve(program, module.externs[e], "模块" + module.name + "中", &t)) return false;
        program->modules_[m].links[e] = t;
      }
    }
  }
  const int32_t params = program->function(*target).params;
  if (argc >= 0 && argc != params) {
    Report("函数" + name + "需要" + std::to_string(params) + "个参数，调用给了" + std::to_string(argc) +
               "个",
           -1, -1);
    return false;
  }
  return true;
}

}  // namespace qor_script_v2
