/*
 * Hands out compiled modules as reference-counted entries, compiling on a cache miss. FromText and
 * FromFile look in the cache, then frame Compile with the client's begin and end notices and store
 * a success under the same key. Failures are reported to the client, come back as null and are not
 * cached.
 */
#include <new>

#include "base/runtime/critical_section.h"
#include "platform/file/read_whole_file.h"
#include "script/v2/compile_driver_internal.h"
#include "script/v2/compile_internal.h"

namespace qor_script_v2 {

void ReportDiagnostics(qor_script::IClient* client, unsigned id, const Diagnostics& diagnostics) {
  size_t sent = 0;
  for (const Diagnostic& d : diagnostics) {
    // Tested before sending, so 50 errors go out with no closing notice, while a 51st is replaced
    // by it.
    if (sent == kMaxDiagnostics) {
      client->Output(id, "编译错误太多，其余不再报告", -1, -1);
      return;
    }
    client->Output(id, ("编译错误：" + d.text).c_str(), d.line, d.column);
    ++sent;
  }
}

qor_calculate::IRCode* CompileDriver::Compile(const std::string& text, const std::string& name,
                                              const std::string& path, uint64_t last_write) {
  Diagnostics diagnostics;
  std::unique_ptr<Module> module;
  try {
    module = CompileModule(text, name, &diagnostics);
  } catch (const std::bad_alloc&) {
    diagnostics.push_back(Diagnostic{"编译时内存不足", -1, -1});
  }
  if (!module) {
    // A null module must come with a report, even if no stage left one.
    if (diagnostics.empty()) diagnostics.push_back(Diagnostic{"编译失败", -1, -1});
    ReportDiagnostics(client_, id_, diagnostics);
    return nullptr;
  }
  auto* code =
      new qor_calculate::IRCode(qor_calculate::kCodeScriptV2, module.release(), path.c_str(), last_write);
  code->AddRef();  // the caller's
  return code;
}

qor_calculate::IRCode* CompileDriver::FromText(const std::string& text, const std::string& name) {
  const std::string key = "B:" + text;
  if (cache_) {
    if (qor_calculate::IRCode* hit = cache_->FindReferenced(key, qor_calculate::kCodeScriptV2))
      return hit;
  }
  client_->CompileBegin(id_, name.c_str());
  qor_calculate::IRCode* code = Compile(text, name, std::string(), 0);
  if (code && cache_) cache_->Add(key, code);
  client_->CompileEnd(id_, code != nullptr);
  return code;
}

qor_calculate::IRCode* CompileDriver::CachedFile(const std::string& path) {
  if (!cache_) return nullptr;
  const std::string key = "F:" + path;
  // The lock spans Find and AddRef, so that another thread cannot remove the entry before this one
  // holds a reference.
  qor_base::AutoLock hold(cache_->Lock());
  qor_calculate::IRCode* hit = cache_->Find(key);
  if (!hit) return nullptr;
  if (hit->kind() == qor_calculate::kCodeScriptV2 && !hit->IsModified()) {
    hit->AddRef();
    return hit;
  }
  // An entry that is stale or of another kind is dropped, so that FromFile can add a new one under
  // the key.
  cache_->Remove(key);
  return nullptr;
}

qor_calculate::IRCode* CompileDriver::FromFile(const std::string& path) {
  const std::string key = "F:" + path;
  if (qor_calculate::IRCode* hit = CachedFile(path)) return hit;
  client_->CompileBegin(id_, path.c_str());
  // Read before the file, so a change made while it compiles is seen next time.
  const uint64_t last_write = qor_calculate::IRCode::QueryLastWrite(path);
  std::string bytes;
  // Stays null if the read fails, which makes CompileEnd report failure.
  qor_calculate::IRCode* code = nullptr;
  if (!qor_platform::ReadWholeFile(path, &bytes, kMaxSourceBytes)) {
    client_->Output(id_, ("无法读取脚本文件：" + path).c_str(), -1, -1);
  } else {
    code = Compile(bytes, path, path, last_write);
    if (code && cache_) cache_->Add(key, code);
  }
  client_->CompileEnd(id_, code != nullptr);
  return code;
}

}  // namespace qor_script_v2
