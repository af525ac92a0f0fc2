// qor_script_v1::ObjectPool, the objects that a compiled script's
// instructions name by handle: the built-ins it calls and the indicators it
// uses. Both lists hold shared pointers; an indicator's last reference calls
// IIndicator::Release.
//
// Handles (32 bits): bits 0 to 23 the index in its list, 0x2000000 marks a
// built-in, 0x4000000 an indicator. kNoHandle (0xFFFFFF, no kind bit) is the
// answer of a full list (kMaxEntries) and names nothing. A handle of the
// wrong kind, past the list or of a full list resolves to null.
//
// Copies share the objects. Threads: no lock; built on one thread, then
// only read, by any number of runs at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qor_script_export.h"

namespace qor_value {
class IIndicator;
}

namespace qor_script_v1 {

class API;

class QOR_SCRIPT_API ObjectPool {
 public:
  static constexpr uint32_t kAPIHandle = 0x2000000;
  static constexpr uint32_t kIndicatorHandle = 0x4000000;
  static constexpr uint32_t kIndexMask = 0xFFFFFF;
  static constexpr uint32_t kNoHandle = 0xFFFFFF;
  static constexpr size_t kMaxEntries = 0xFFFFFE;

  ObjectPool();
  ObjectPool(const ObjectPool&);
  ObjectPool& operator=(const ObjectPool&);
  ~ObjectPool();

  // The new entry's handle, or kNoHandle (nothing appended) when full.
  uint32_t RegistAPI(const std::shared_ptr<API>& api);
  uint32_t RegistIndicator(const std::shared_ptr<qor_value::IIndicator>& indicator);

  const API* GetAPI(uint32_t handle) const;
  qor_value::IIndicator* GetIndicator(uint32_t handle) const;

  size_t APICount() const { return apis_.size(); }
  size_t IndicatorCount() const { return indicators_.size(); }

  // Drops every entry.
  void Reset();

 private:
  std::vector<std::shared_ptr<API>> apis_;
  std::vector<std::shared_ptr<qor_value::IIndicator>> indicators_;
};

// An indicator from a factory held as the pool holds it: Release at the end.
QOR_SCRIPT_API std::shared_ptr<qor_value::IIndicator> HoldIndicator(qor_value::IIndicator* indicator);

}  // namespace qor_script_v1
