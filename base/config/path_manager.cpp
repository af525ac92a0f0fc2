/*
 * Builds the process's path service with a root and two starting folders before any caller gets
 * the pointer, and lets the user folder be narrowed later to one user.
 */
#include "base/config/path_manager.h"

#include "base/config/config_text_internal.h"
#include "base/fs/path.h"
#include "base/runtime/lazy_singleton.h"

namespace {

qor_base::LazySingleton<CPathManager> g_path_manager;

}  // namespace

CPathManager* CPathManager::GetInstance() { return g_path_manager.Get(); }

CPathManager::CPathManager() {
  service_.SetRootPath(qor_base::GPath::GetModuleFolder().string());
  service_.SetUnifiedPath(kPathSystem, "cfg\\system\\");
  service_.SetUnifiedPath(kPathUser, "cfg\\user\\");
}

CPathManager::~CPathManager() = default;

void CPathManager::ResetUserPath() {
  std::string name;
  // The whole folder text is replaced, so a repeated call does not nest names.
  if (qor_base::GetProcessUserName(name)) service_.SetUnifiedPath(kPathUser, "cfg\\user\\" + name + "\\");
}
