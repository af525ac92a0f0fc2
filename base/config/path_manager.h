// CPathManager: the process's one CPathService, made on first use with the
// folder of libqor_base.so as root ("QOR_MODULE_DIR" in tests), folder 0
// "cfg\system\" and folder 1 "cfg\user\". Its folders have no lock: change
// them (SetUnifiedPath, ResetUserPath) before other threads resolve paths.
#pragma once

#include <string>

#include "base/config/path_service.h"
#include "qor_base_export.h"

namespace qor_base {
template <typename T>
class LazySingleton;
}

class QOR_BASE_API CPathManager {
 public:
  static CPathManager* GetInstance();

  // Folder 1 becomes "cfg\user\<user name>\"; nothing changes when the name
  // cannot be read.
  virtual void ResetUserPath();

  bool GetUnifiedFullPath(std::string& out, const sPathNode& node, int category) const {
    return service_.GetUnifiedFullPath(out, node, category);
  }
  void SetUnifiedPath(int category, const std::string& folder) {
    service_.SetUnifiedPath(category, folder);
  }
  bool GetUnifiedRootPath(std::string& out, int category) const {
    return service_.GetUnifiedRootPath(out, category);
  }
  int GetPathCat(const std::string& path) const { return service_.GetPathCat(path); }
  const CPathService& Service() const { return service_; }

 protected:
  CPathManager();
  virtual ~CPathManager();

 private:
  friend class qor_base::LazySingleton<CPathManager>;
  CPathManager(const CPathManager&) = delete;
  CPathManager& operator=(const CPathManager&) = delete;

  CPathService service_;
};
