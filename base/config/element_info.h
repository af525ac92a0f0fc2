// tagElementInfo: what config.xml says of one configuration, the attributes
// of its CONFIG element ("path", "filetype", "modifymode" and any others;
// names compared without regard to case, a missing one reads as ""), and the
// shared document that CConfigManager::GetSafeConfig caches for it until the
// document is saved. Always held through std::shared_ptr<tagElementInfo>.
//
// The attributes are written only while config.xml is read and modes are
// switched (base/config/config_operater.h); the cache may be read and
// changed from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/log/app_data_internal.h"
#include "qor_base_export.h"

class CConfig;

struct QOR_BASE_API tagElementInfo
    : public qor_base::_ValueProp<std::string, std::string, qor_base::CStringCaseInse> {
  // The cached document; empty when none is cached.
  std::shared_ptr<CConfig> GetCache() const {
    std::lock_guard<std::mutex> hold(cache_lock_);
    return cache_;
  }
  void SetCache(std::shared_ptr<CConfig> document) {
    std::lock_guard<std::mutex> hold(cache_lock_);
    cache_ = std::move(document);
  }
  // Empties the cache and hands its reference to the caller, who lets it go
  // outside any lock of the document.
  std::shared_ptr<CConfig> TakeCache() {
    std::lock_guard<std::mutex> hold(cache_lock_);
    return std::move(cache_);
  }

 private:
  mutable std::mutex cache_lock_;
  std::shared_ptr<CConfig> cache_;
};
