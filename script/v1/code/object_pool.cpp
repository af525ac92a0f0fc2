/*
 * Keeps the built-ins and indicators of a compiled script in two lists and turns the handles given
 * out on registration back into plain pointers.
 */
#include "script/v1/code/object_pool.h"

#include "core/value/value.h"
#include "script/v1/api/api.h"

namespace qor_script_v1 {

ObjectPool::ObjectPool() = default;
ObjectPool::ObjectPool(const ObjectPool&) = default;
ObjectPool& ObjectPool::operator=(const ObjectPool&) = default;
ObjectPool::~ObjectPool() { Reset(); }

uint32_t ObjectPool::RegistAPI(const std::shared_ptr<API>& api) {
  // Testing for a full list first keeps the highest index at 0xFFFFFD, below kNoHandle and clear
  // of the kind bits; the third built-in gets 0x2000002.
  if (apis_.size() >= kMaxEntries) return kNoHandle;
  apis_.push_back(api);
  return static_cast<uint32_t>(apis_.size() - 1) | kAPIHandle;
}

uint32_t ObjectPool::RegistIndicator(const std::shared_ptr<qor_value::IIndicator>& indicator) {
  if (indicators_.size() >= kMaxEntries) return kNoHandle;
  indicators_.push_back(indicator);
  return static_cast<uint32_t>(indicators_.size() - 1) | kIndicatorHandle;
}

const API* ObjectPool::GetAPI(uint32_t handle) const {
  // The kind bit is tested before the mask strips it, so 0x4000002, an indicator's handle, cannot
  // fetch built-in 2.
  if (!(handle & kAPIHandle)) return nullptr;
  const uint32_t index = handle & kIndexMask;
  return index < apis_.size() ? apis_[index].get() : nullptr;
}

qor_value::IIndicator* ObjectPool::GetIndicator(uint32_t handle) const {
  if (!(handle & kIndicatorHandle)) return nullptr;
  const uint32_t index = handle & kIndexMask;
  return index < indicators_.size() ? indicators_[index].get() : nullptr;
}

void ObjectPool::Reset() {
  apis_.clear();
  indicators_.clear();
}

std::shared_ptr<qor_value::IIndicator> HoldIndicator(qor_value::IIndicator* indicator) {
  if (!indicator) return nullptr;
  // The deleter takes over the factory's reference, so the caller must not release it as well.
  return std::shared_ptr<qor_value::IIndicator>(indicator,
                                                [](qor_value::IIndicator* i) { i->Release(); });
}

}  // namespace qor_script_v1
