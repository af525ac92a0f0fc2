// Ids for objects that travel inside the process (windows, commands,
// callbacks, tables, strings, panels): a message, window word or Value
// carries the id, never the address. An id names its kind and carries a
// generation, so a released id stays unknown even after its slot is reused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qor_platform_export.h"

namespace qor_platform {

enum class HandleKind : uint16_t {
  kNone = 0,
  kWindow,
  kCommand,
  kCallback,
  kTable,
  kString,
  kPanel,
  kObject,
  // The drawing layer's objects, each of its own kind.
  kDc,
  kBitmap,
  kPen,
  kBrush,
  kFont,
  kRegion,
  kImageList,
  // Events whose id travels as a token to another process and back.
  kEvent,
};

QOR_PLATFORM_API const char* HandleKindName(HandleKind kind);

// Never 0; below 2^31, so it keeps its value in a signed 32-bit int.
using HandleId = uint32_t;

class QOR_PLATFORM_API HandleTable {
 public:
  // The process-wide table (libqor_platform.so holds the one instance).
  static HandleTable& Instance();

  HandleTable();
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // Holds a reference to object until Release; 0 for a null object, kNone,
  // or a full table.
  HandleId Add(HandleKind kind, std::shared_ptr<void> object);

  // The object when id is live and of that kind, else null. Find is silent;
  // Lookup writes "<who>: unknown <kind> id <id> ignored" to the debug output.
  std::shared_ptr<void> Find(HandleId id, HandleKind kind) const;
  std::shared_ptr<void> Lookup(HandleId id, HandleKind kind, const char* who) const;
  template <typename T>
  std::shared_ptr<T> Get(HandleId id, HandleKind kind) const {
    return std::static_pointer_cast<T>(Find(id, kind));
  }
  // The object's address when id is live and of that kind, else null,
  // without taking a reference: for a caller whose object is kept alive by
  // other means until its use ends (a sent command whose sender waits).
  // Takes no lock and writes nothing, so that it costs the thread that added
  // the id nothing: a peek that races with the id's release gives the
  // address or null (a slot taken again meanwhile has a new generation).
  void* Peek(HandleId id, HandleKind kind) const;
  template <typename T>
  T* PeekAs(HandleId id, HandleKind kind) const {
    return static_cast<T*>(Peek(id, kind));
  }
  bool Contains(HandleId id, HandleKind kind) const;
  // Calls visit with the object while the table holds it, without taking a
  // reference; visit must not call back into the table. false (and no call)
  // when id is not live and of that kind.
  bool Visit(HandleId id, HandleKind kind, const std::function<void(void* object)>& visit) const;
  // kNone when id is not live.
  HandleKind KindOf(HandleId id) const;

  // Drops the table's reference; the id is unknown from then on. false when
  // it was not live or of another kind.
  bool Release(HandleId id, HandleKind kind);

  size_t Count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor_platform
