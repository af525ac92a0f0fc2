/*
 * Keeps one payload deleter per code kind in an atomic table and implements the reference-counted
 * entries that depend on it. A kind has to be registered before an entry of it is made: the
 * constructor checks the table, and the last Release looks the deleter up again to free the
 * payload. File times are read through one helper, so the stored and the current value compare
 * like for like.
 */
#include "script/calc/rcode.h"

#include "platform/debug/check.h"
#include "platform/file/file_ops.h"
#include "script/calc/module_log.h"

namespace qor_calculate {

namespace {

std::atomic<PayloadDeleter> g_deleters[kCodeKindLimit];

bool InRange(int32_t kind) { return kind > 0 && kind < kCodeKindLimit; }

}  // namespace

bool RegisterCodeKind(int32_t kind, PayloadDeleter deleter) {
  if (!InRange(kind) || !deleter) return false;
  PayloadDeleter expected = nullptr;
  // On failure the exchange loads the present deleter into expected, so the second test accepts a
  // repeat of the same one and refuses another.
  return g_deleters[kind].compare_exchange_strong(expected, deleter) || expected == deleter;
}

bool IsCodeKindRegistered(int32_t kind) { return InRange(kind) && g_deleters[kind].load() != nullptr; }

uint64_t IRCode::QueryLastWrite(const std::string& path) {
  if (path.empty()) return 0;
  win::FILETIME write = 0;
  return qor_platform::GetLastWriteTime(path, &write) ? write : 0;
}

IRCode::IRCode(int32_t kind, void* payload, const char* path)
    : IRCode(kind, payload, path, QueryLastWrite(path ? path : "")) {}

// path_ is declared before last_write_ and so is initialised first, which the test of path_ here
// needs.
IRCode::IRCode(int32_t kind, void* payload, const char* path, uint64_t last_write)
    : kind_(kind),
      payload_(payload),
      path_(path ? path : ""),
      last_write_(path_.empty() ? 0 : last_write) {
  QOR_DCHECK_MSG(IsCodeKindRegistered(kind), "a code kind without its payload deleter");
}

IRCode::~IRCode() {
  if (!payload_) return;
  PayloadDeleter deleter = InRange(kind_) ? g_deleters[kind_].load() : nullptr;
  if (deleter) {
    deleter(payload_);
  } else {
    QOR_SCRIPT_LOG(kError, "计算中心：编译代码类型%d没有释放函数", static_cast<int>(kind_));
  }
}

int32_t IRCode::AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t IRCode::Release() {
  // fetch_sub gives the count before the decrement, so 1 yields 0; acquire-release makes other
  // holders' earlier writes visible before the delete.
  const int32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  QOR_DCHECK_MSG(left >= 0, "a compiled-code entry released once too often");
  if (left == 0) delete this;
  return left;
}

bool IRCode::IsModified() const {
  if (last_write_ == 0) return false;
  return QueryLastWrite(path_) != last_write_;
}

}  // namespace qor_calculate
