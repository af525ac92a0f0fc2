// A linked program of the second script language: the module a run starts
// from, every module that its calls reach, and for each module where each
// of its outside calls goes. Linking resolves a called function by name:
// the module's own functions were bound when it compiled; any other name is
// found through the providers (sources_internal.h) as a module of that name
// that defines a function of that name with as many parameters as the calls
// pass. Modules come through the compile driver (so from the cache), and
// linking happens on every run, so a changed or removed source is seen.
//
// Link failures are reported to the driver's client (one report, at the
// call that could not be linked) and make the run fail.
//
// A Program holds one reference on each module's cache entry until it goes.
// It belongs to one thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/calc/rcode.h"
#include "script/v2/code_internal.h"
#include "script/v2/compile_driver_internal.h"
#include "script/v2/sources_internal.h"

namespace qor_script_v2 {

// Modules one program may reach.
constexpr size_t kMaxLinkedModules = 64;

struct Target {
  int32_t module = -1;
  int32_t function = -1;  // -1: the module's top-level statements
};

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  size_t module_count() const { return modules_.size(); }
  const Module& module(int32_t index) const { return *modules_[index].module; }
  // Where the module's extern number e goes.
  const Target& link(int32_t module, int32_t e) const { return modules_[module].links[e]; }
  const Function& function(const Target& t) const {
    const Module& m = module(t.module);
    return t.function < 0 ? m.top : m.functions[t.function];
  }

 private:
  friend class Linker;
  struct Linked {
    qor_calculate::IRCode* code;
    const Module* module;
    std::vector<Target> links;
  };
  std::vector<Linked> modules_;
};

class Linker {
 public:
  Linker(CompileDriver& driver, const Sources& sources) : driver_(driver), sources_(sources) {}

  // Makes root (whose reference the program takes over) module 0 and links
  // everything it reaches. False after a report.
  bool Link(qor_calculate::IRCode* root, Program* program);
  // Where a function of that name is: the root module's own, else found by
  // name as a call would be; argc -1 takes any count. False after a report.
  bool Entry(Program* program, const std::string& name, int32_t argc, Target* target);

  // The module of a name: a file, or a text that a host source serves.
  // Null after a report ("找不到模块...").
  qor_calculate::IRCode* ModuleNamed(const std::string& name);

 private:
  bool Resolve(Program* program, const ExternRef& call, const std::string& caller, Target* target);
  // The module of a name through the providers, compiled when it must be: a
  // file the cache holds unchanged is taken without asking the providers
  // again. False when no provider has the name; true with *code null when
  // its compile failed (reported).
  bool Load(const std::string& name, FoundModule* found, qor_calculate::IRCode** code);
  int32_t Add(Program* program, qor_calculate::IRCode* code);
  void Report(const std::string& text, int line, int column);

  CompileDriver& driver_;
  const Sources& sources_;
  std::unordered_map<std::string, Target> resolved_;
};

}  // namespace qor_script_v2
