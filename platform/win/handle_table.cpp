#include "platform/win/handle_table.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include <string>

#include "platform/win/debug_output.h"

namespace qor_platform {

namespace {
// id = generation << kSlotBits | slot; slot 0 is never used.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationMask = (1u << (31 - kSlotBits)) - 1;
// Released slots wait in line this long before reuse, so that a stale id
// meets a changed generation only after many reuses.
constexpr size_t kMinFreeBeforeReuse = 1024;
}  // namespace

const char* HandleKindName(HandleKind kind) {
  switch (kind) {
    case HandleKind::kNone: return "none";
    case HandleKind::kWindow: return "window";
    case HandleKind::kCommand: return "command";
    case HandleKind::kCallback: return "callback";
    case HandleKind::kTable: return "table";
    case HandleKind::kString: return "string";
    case HandleKind::kPanel: return "panel";
    case HandleKind::kObject: return "object";
    case HandleKind::kDc: return "device context";
    case HandleKind::kBitmap: return "bitmap";
    case HandleKind::kPen: return "pen";
    case HandleKind::kBrush: return "brush";
    case HandleKind::kFont: return "font";
    case HandleKind::kRegion: return "region";
    case HandleKind::kImageList: return "image list";
    case HandleKind::kEvent: return "event";
  }
  return "unknown";
}

struct HandleTable::Impl {
  struct Entry {
    uint32_t generation = 0;
    HandleKind kind = HandleKind::kNone;
    std::shared_ptr<void> object;
  };
  mutable std::shared_mutex mutex;
  std::vector<Entry> entries{1};  // slot 0 unused
  std::deque<uint32_t> free_slots;
  size_t live = 0;

  const Entry* Live(HandleId id) const {
    uint32_t slot = id & kSlotMask;
    if (slot == 0 || slot >= entries.size()) return nullptr;
    const Entry& e = entries[slot];
    if (e.kind == HandleKind::kNone || e.generation != (id >> kSlotBits)) return nullptr;
    return &e;
  }
};

HandleTable& HandleTable::Instance() {
  static HandleTable* table = new HandleTable;  // lives until exit, past every static user
  return *table;
}

HandleTable::HandleTable() : impl_(new Impl) {}
HandleTable::~HandleTable() = default;

HandleId HandleTable::Add(HandleKind kind, std::shared_ptr<void> object) {
  if (!object || kind == HandleKind::kNone) return 0;
  std::unique_lock<std::shared_mutex> lock(impl_->mutex);
  uint32_t slot;
  if (impl_->free_slots.size() > kMinFreeBeforeReuse || impl_->entries.size() > kSlotMask) {
    if (impl_->free_slots.empty()) return 0;
    slot = impl_->free_slots.front();
    impl_->free_slots.pop_front();
  } else {
    slot = static_cast<uint32_t>(impl_->entries.size());
    impl_->entries.emplace_back();
  }
  Impl::Entry& e = impl_->entries[slot];
  e.generation = (e.generation % kGenerationMask) + 1;
  e.kind = kind;
  e.object = std::move(object);
  ++impl_->live;
  return (e.generation << kSlotBits) | slot;
}

std::shared_ptr<void> HandleTable::Find(HandleId id, HandleKind kind) const {
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id);
  return e && e->kind == kind ? e->object : nullptr;
}

std::shared_ptr<void> HandleTable::Lookup(HandleId id, HandleKind kind, const char* who) const {
  std::shared_ptr<void> object = Find(id, kind);
  if (!object) {
    win::OutputDebugString(std::string(who ? who : "?") + ": unknown " + HandleKindName(kind) + " id " +
                           std::to_string(id) + " ignored\n");
  }
  return object;
}

void* HandleTable::Peek(HandleId id, HandleKind kind) const {
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id);
  return e && e->kind == kind ? e->object.get() : nullptr;
}

bool HandleTable::Contains(HandleId id, HandleKind kind) const {
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id);
  return e && e->kind == kind;
}

bool HandleTable::Visit(HandleId id, HandleKind kind, const std::function<void(void* object)>& visit) const {
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id);
  if (!e || e->kind != kind) return false;
  visit(e->object.get());
  return true;
}

HandleKind HandleTable::KindOf(HandleId id) const {
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id);
  return e ? e->kind : HandleKind::kNone;
}

bool HandleTable::Release(HandleId id, HandleKind kind) {
  std::shared_ptr<void> dropped;  // destroyed outside the lock
  {
    std::unique_lock<std::shared_mutex> lock(impl_->mutex);
    if (!impl_->Live(id) || impl_->entries[id & kSlotMask].kind != kind) return false;
    Impl::Entry& e = impl_->entries[id & kSlotMask];
    dropped = std::move(e.object);
    e.kind = HandleKind::kNone;
    impl_->free_slots.push_back(id & kSlotMask);
    --impl_->live;
  }
  return true;
}

size_t HandleTable::Count() const {
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  return impl_->live;
}

}  // namespace qor_platform
