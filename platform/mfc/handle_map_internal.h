// How MFC objects are found from their handles. Not part of the interface.
//
// An object that owns a handle is entered in the process-wide table of its
// kind for as long as it owns it (Attach to Detach or destruction), so every
// thread finds it. A handle that no object owns gets a temporary wrapper,
// kept in the calling thread's own table and freed (without its handle)
// once the handle has gone, when a later look-up sweeps the table, or when
// the thread ends. The table's lock is held only inside these calls.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace mfc {
namespace detail {

template <typename Handle, typename Object>
class HandleMap {
 public:
  struct Kind {
    // A wrapper for a handle nobody owns, owning nothing.
    std::unique_ptr<Object> (*make)(Handle);
    // Takes the handle out of a wrapper before it is freed.
    void (*release)(Object*);
    // Whether the handle still names a live object.
    bool (*alive)(Handle);
  };

  explicit HandleMap(Kind kind) : kind_(kind) {}

  void Enter(Handle h, Object* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    owners_[h] = owner;
  }
  void Leave(Handle h, Object* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = owners_.find(h);
    if (it != owners_.end() && it->second == owner) owners_.erase(it);
  }
  Object* Owner(Handle h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = owners_.find(h);
    return it == owners_.end() ? nullptr : it->second;
  }

  Object* FromHandle(Handle h) {
    if (!h) return nullptr;
    if (Object* owner = Owner(h)) return owner;
    Temporaries& t = ThreadTemporaries();
    auto it = t.objects.find(h);
    if (it != t.objects.end()) return it->second.get();
    if (t.objects.size() >= t.sweep_at) {
      for (auto i = t.objects.begin(); i != t.objects.end();) {
        if (kind_.alive(i->first)) {
          ++i;
          continue;
        }
        kind_.release(i->second.get());
        i = t.objects.erase(i);
      }
      t.sweep_at = std::max<size_t>(64, 2 * t.objects.size());
    }
    std::unique_ptr<Object> made = kind_.make(h);
    Object* result = made.get();
    if (result) t.objects.emplace(h, std::move(made));
    return result;
  }

 private:
  struct Temporaries {
    explicit Temporaries(void (*release)(Object*)) : release(release) {}
    ~Temporaries() {
      for (auto& entry : objects) release(entry.second.get());
    }
    void (*release)(Object*);
    std::unordered_map<Handle, std::unique_ptr<Object>> objects;
    size_t sweep_at = 64;
  };
  Temporaries& ThreadTemporaries() {
    thread_local Temporaries temporaries(kind_.release);
    return temporaries;
  }

  Kind kind_;
  std::mutex mutex_;
  std::unordered_map<Handle, Object*> owners_;
};

}  // namespace detail
}  // namespace mfc
