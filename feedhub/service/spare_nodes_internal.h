// Map entries that come and go once per request (a service's sessions, a
// session's children) reuse a few spare nodes kept per thread instead of
// allocating one each time. A spare node holds no key and no value, so it
// keeps nothing alive.
#pragma once

#include <cstddef>
#include <utility>

namespace feedhub {

template <typename Map>
class SpareNodes {
 public:
  using Key = typename Map::key_type;
  using Value = typename Map::mapped_type;

  // map[key] = value, taking a spare node for a new entry.
  static void Assign(Map& map, const Key& key, const Value& value) {
    auto at = map.lower_bound(key);
    if (at != map.end() && !map.key_comp()(key, at->first)) {
      at->second = value;
      return;
    }
    Stash& stash = Spares();
    if (stash.count == 0) {
      map.emplace_hint(at, key, value);
      return;
    }
    typename Map::node_type node = std::move(stash.nodes[--stash.count]);
    node.key() = key;
    node.mapped() = value;
    map.insert(at, std::move(node));
  }

  // map.erase(key), keeping the node; the number erased.
  static size_t Erase(Map& map, const Key& key) {
    typename Map::node_type node = map.extract(key);
    if (node.empty()) return 0;
    Keep(std::move(node));
    return 1;
  }
  static void Erase(Map& map, typename Map::iterator at) { Keep(map.extract(at)); }

 private:
  static constexpr int kKept = 8;
  struct Stash {
    typename Map::node_type nodes[kKept];
    int count = 0;
  };
  static Stash& Spares() {
    // Found through a pointer in the static TLS block, one fs-relative load:
    // the stash itself, a thread-local with a destructor in a shared
    // library, costs a __tls_get_addr call and its guard on every access.
    static thread_local Stash* known __attribute__((tls_model("initial-exec"))) = nullptr;
    if (__builtin_expect(known != nullptr, 1)) return *known;
    thread_local Stash stash;
    known = &stash;
    return stash;
  }

  static void Keep(typename Map::node_type node) {
    // The key and value are released last: their destructors may end
    // sessions, which erase entries of their own.
    [[maybe_unused]] Key key = std::move(node.key());
    [[maybe_unused]] Value value = std::move(node.mapped());
    Stash& stash = Spares();
    if (stash.count < kKept) stash.nodes[stash.count++] = std::move(node);
  }
};

}  // namespace feedhub
