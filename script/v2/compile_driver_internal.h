// The compile driver of the second script language: modules from a text or
// a file, through the calculation centre's compiled-code cache as entries
// of kind kCodeScriptV2 (the payload a Module): a text under "B:" and the
// text, a file under "F:" and its path, compiled again when the file's
// last-write time changed since it was read.
//
// A compile that happens is framed by the client's CompileBegin(id, the
// module name or path) and CompileEnd(id, ok), with one Output(id, text,
// line, column) per error between them; a module found in the cache sends
// nothing. Returned entries carry a reference for the caller to Release.
// The cache may be null: every request then compiles.
//
// Threads: any; one driver belongs to one compile or run at a time.
#pragma once

#include <string>

#include "script/calc/client.h"
#include "script/calc/rcode_cache.h"
#include "script/v2/code_internal.h"
#include "script/v2/diagnostic_internal.h"

namespace qor_script_v2 {

// The module of a kind-3 entry.
inline const Module& ModuleOf(const qor_calculate::IRCode* code) {
  return *static_cast<const Module*>(code->payload());
}

// One report per diagnostic, at most kMaxDiagnostics and then one saying
// the rest were dropped.
void ReportDiagnostics(qor_script::IClient* client, unsigned id, const Diagnostics& diagnostics);

class CompileDriver {
 public:
  CompileDriver(qor_calculate::IRCodeCache* cache, qor_script::IClient* client, unsigned id)
      : cache_(cache), client_(client), id_(id) {}

  // Null after the compile reported its errors.
  qor_calculate::IRCode* FromText(const std::string& text, const std::string& name);
  // Null when the file cannot be read (reported) or does not compile.
  qor_calculate::IRCode* FromFile(const std::string& path);
  // The file's module when the cache holds it and the file is unchanged
  // since it was read (so it is there); null otherwise. Sends nothing.
  qor_calculate::IRCode* CachedFile(const std::string& path);

  qor_script::IClient* client() const { return client_; }
  unsigned id() const { return id_; }

 private:
  qor_calculate::IRCode* Compile(const std::string& text, const std::string& name,
                                 const std::string& path, uint64_t last_write);

  qor_calculate::IRCodeCache* cache_;
  qor_script::IClient* client_;
  unsigned id_;
};

}  // namespace qor_script_v2
