#include "base/runtime/posted_closure_internal.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qor_base {
namespace detail {

namespace {

constexpr size_t kBatch = 32;               // nodes traded with the store at once
constexpr size_t kThreadMost = 2 * kBatch;  // spares a thread keeps
constexpr size_t kStoreMost = 64;           // batches the store keeps; more are freed

// A list of spare nodes linked through next.
struct Chain {
  PostedClosure* first = nullptr;
  size_t count = 0;

  void Push(PostedClosure* node) {
    node->next = first;
    first = node;
    ++count;
  }
  PostedClosure* Pop() {
    PostedClosure* node = first;
    first = node->next;
    --count;
    return node;
  }
  // The first n nodes as a chain of their own.
  Chain Split(size_t n) {
    Chain head{first, n};
    PostedClosure* last = first;
    for (size_t i = 1; i < n; ++i) last = last->next;
    first = last->next;
    count -= n;
    last->next = nullptr;
    return head;
  }
  void Free() {
    while (first) delete Pop();
  }
};

class Store {
 public:
  Chain Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (batches_.empty()) return Chain{};
    Chain chain = batches_.back();
    batches_.pop_back();
    return chain;
  }
  void Give(Chain chain) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (batches_.size() < kStoreMost) {
        batches_.push_back(chain);
        return;
      }
    }
    chain.Free();
  }

 private:
  std::mutex mutex_;
  std::vector<Chain> batches_;
};

// Never destroyed: threads hand their spares back as they end, process exit included.
Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

// The calling thread's spares: plain data, so that reaching them needs no
// check for a first use, and in the initial-exec model, so that it needs no
// call either (a few bytes of the static TLS reserve if we are ever dlopened).
__attribute__((tls_model("initial-exec"))) thread_local Chain t_spares;

// Hands a thread's spares back to the store as it ends; made for a thread
// the first time it keeps a spare.
struct SparesOwner {
  ~SparesOwner() {
    while (t_spares.count >= kBatch) TheStore().Give(t_spares.Split(kBatch));
    t_spares.Free();
  }
};
__attribute__((tls_model("initial-exec"))) thread_local bool t_owned = false;

void OwnSpares() {
  thread_local SparesOwner owner;
  t_owned = true;
}

}  // namespace

PostedClosure* NewPostedClosure(std::function<void()>&& fn) {
  Chain& spares = t_spares;
  if (spares.count == 0) {
    spares = TheStore().Take();
    if (spares.count == 0) {
      auto* node = new PostedClosure;
      node->fn.swap(fn);
      return node;
    }
    if (!t_owned) OwnSpares();
  }
  PostedClosure* node = spares.Pop();
  node->fn.swap(fn);  // a spare's closure is empty: fn is left empty, as after a move
  return node;
}

void FreePostedClosure(PostedClosure* node) {
  node->fn = nullptr;
  Chain& spares = t_spares;
  if (spares.count == 0 && !t_owned) OwnSpares();
  spares.Push(node);
  if (spares.count == kThreadMost) TheStore().Give(spares.Split(kBatch));
}

}  // namespace detail
}  // namespace qor_base
