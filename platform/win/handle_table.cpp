#include "platform/win/handle_table.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <shared_mutex>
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
  // Written under the lock; tag and raw are also read without it by Peek.
  struct Entry {
    // generation << 16 | kind while live, 0 while free.
    std::atomic<uint32_t> tag{0};
    std::atomic<void*> raw{nullptr};  // object.get() while live
    uint32_t generation = 0;
    std::shared_ptr<void> object;
  };
  // Entries live in chunks that never move and are kept until the table
  // goes, so that a reader without the lock never meets freed memory.
  static constexpr uint32_t kChunkBits = 10;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;
  static constexpr uint32_t kChunks = (kSlotMask + 1) >> kChunkBits;

  static uint32_t Tag(uint32_t generation, HandleKind kind) {
    return generation << 16 | static_cast<uint32_t>(kind);
  }

  mutable std::shared_mutex mutex;
  // Read by every peek: apart from the lock, which adds and releases write.
  alignas(64) std::atomic<Entry*> chunks[kChunks] = {};
  alignas(64) uint32_t slots = 1;  // slots handed out so far; slot 0 unused
  std::deque<uint32_t> free_slots;
  size_t live = 0;

  ~Impl() {
    for (auto& chunk : chunks) delete[] chunk.load(std::memory_order_relaxed);
  }

  // The entry of slot, or null when it was never handed out. Without the
  // lock only for reading tag and raw.
  Entry* At(uint32_t slot) const {
    Entry* chunk = chunks[slot >> kChunkBits].load(std::memory_order_acquire);
    return chunk ? &chunk[slot & (kChunkSize - 1)] : nullptr;
  }

  // Under the lock: a fresh slot, or 0 when the table is full.
  uint32_t NewSlot() {
    if (slots > kSlotMask) return 0;
    const uint32_t slot = slots++;
    auto& chunk = chunks[slot >> kChunkBits];
    if (!chunk.load(std::memory_order_relaxed)) chunk.store(new Entry[kChunkSize], std::memory_order_release);
    return slot;
  }

  // Under the lock: the entry when id is live and of kind (any kind for
  // kNone), else null.
  Entry* Live(HandleId id, HandleKind kind = HandleKind::kNone) const {
    uint32_t slot = id & kSlotMask;
    if (slot == 0 || slot >= slots) return nullptr;
    Entry* e = At(slot);
    const uint32_t tag = e->tag.load(std::memory_order_relaxed);
    if (tag == 0 || e->generation != (id >> kSlotBits)) return nullptr;
    if (kind != HandleKind::kNone && tag != Tag(e->generation, kind)) return nullptr;
    return e;
  }

  static HandleKind KindOf(const Entry& e) {
    return static_cast<HandleKind>(e.tag.load(std::memory_order_relaxed) & 0xFFFF);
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
  if (impl_->free_slots.size() > kMinFreeBeforeReuse || impl_->slots > kSlotMask) {
    if (impl_->free_slots.empty()) return 0;
    slot = impl_->free_slots.front();
    impl_->free_slots.pop_front();
  } else {
    slot = impl_->NewSlot();
  }
  Impl::Entry& e = *impl_->At(slot);
  e.generation = (e.generation % kGenerationMask) + 1;
  // Published in this order: a reader that finds the new address finds the
  // free slot's tag, or the new one, never the tag it began with.
  e.raw.store(object.get(), std::memory_order_release);
  e.object = std::move(object);
  e.tag.store(Impl::Tag(e.generation, kind), std::memory_order_release);
  ++impl_->live;
  return (e.generation << kSlotBits) | slot;
}

std::shared_ptr<void> HandleTable::Find(HandleId id, HandleKind kind) const {
  if (kind == HandleKind::kNone) return nullptr;
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id, kind);
  return e ? e->object : nullptr;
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
  const uint32_t slot = id & kSlotMask;
  if (slot == 0 || kind == HandleKind::kNone) return nullptr;
  const Impl::Entry* e = impl_->At(slot);
  if (!e) return nullptr;
  const uint32_t tag = Impl::Tag(id >> kSlotBits, kind);
  if (e->tag.load(std::memory_order_acquire) != tag) return nullptr;
  void* object = e->raw.load(std::memory_order_acquire);
  // The slot may have been released and reused meanwhile: then its tag has
  // changed (see Add).
  return e->tag.load(std::memory_order_relaxed) == tag ? object : nullptr;
}

bool HandleTable::Contains(HandleId id, HandleKind kind) const {
  if (kind == HandleKind::kNone) return false;
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  return impl_->Live(id, kind) != nullptr;
}

bool HandleTable::Visit(HandleId id, HandleKind kind, const std::function<void(void* object)>& visit) const {
  if (kind == HandleKind::kNone) return false;
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id, kind);
  if (!e) return false;
  visit(e->object.get());
  return true;
}

HandleKind HandleTable::KindOf(HandleId id) const {
  std::shared_lock<std::shared_mutex> lock(impl_->mutex);
  const Impl::Entry* e = impl_->Live(id);
  return e ? Impl::KindOf(*e) : HandleKind::kNone;
}

bool HandleTable::Release(HandleId id, HandleKind kind) {
  if (kind == HandleKind::kNone) return false;
  std::shared_ptr<void> dropped;  // destroyed outside the lock
  {
    std::unique_lock<std::shared_mutex> lock(impl_->mutex);
    Impl::Entry* e = impl_->Live(id, kind);
    if (!e) return false;
    e->tag.store(0, std::memory_order_relaxed);
    dropped = std::move(e->object);
    e->raw.store(nullptr, std::memory_order_relaxed);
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
