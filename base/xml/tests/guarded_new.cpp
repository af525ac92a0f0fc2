/*
 * Replaces the global operator new and delete, giving blocks of one armed size a mapping of their
 * own that ends in an unreadable page. GuardedAllocations arms the size, Allocate tries Guarded
 * for a match, and Release searches the shared table to choose between munmap and free. When no
 * mapping or free slot is left, Allocate falls back to malloc.
 */
#include "base/xml/tests/guarded_new.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

struct Block {
  void* user = nullptr;
  void* map = nullptr;
  size_t span = 0;
};

// Few blocks are guarded at a time: a test arms one size for one load.
constexpr int kMostBlocks = 64;

std::atomic<size_t> g_guarded_size{0};
std::atomic<size_t> g_guarded_count{0};
std::atomic<int> g_live{0};
std::mutex g_lock;
// A fixed array, because a growing container would call operator new from inside itself.
Block g_blocks[kMostBlocks];

void* Guarded(size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, size 100 gives a span of 8192: the guard starts at offset 4096 and the
  // block at 3996.
  const size_t span = (size + page - 1) / page * page + page;
  void* map = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  char* guard = static_cast<char*>(map) + span - page;
  if (mprotect(guard, page, PROT_NONE) != 0) {
    munmap(map, span);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  for (Block& block : g_blocks) {
    if (block.user) continue;
    block = {guard - size, map, span};
    ++g_live;
    ++g_guarded_count;
    return block.user;
  }
  munmap(map, span);
  return nullptr;
}

void* Allocate(size_t size) {
  if (size != 0 && size == g_guarded_size.load()) {
    if (void* block = Guarded(size)) return block;
  }
  void* block = malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

void Release(void* user) {
  if (!user) return;
  // With no guarded block alive, deletes skip the lock. The table decides, not the armed size,
  // since a block may outlive its scope.
  if (g_live.load() != 0) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (Block& block : g_blocks) {
      if (block.user != user) continue;
      munmap(block.map, block.span);
      block = {};
      --g_live;
      return;
    }
  }
  free(user);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* user) noexcept { Release(user); }
void operator delete[](void* user) noexcept { Release(user); }
void operator delete(void* user, size_t) noexcept { Release(user); }
void operator delete[](void* user, size_t) noexcept { Release(user); }

namespace xml_test {

GuardedAllocations::GuardedAllocations(size_t size) : before_(g_guarded_count.load()) {
  g_guarded_size = size;
}

GuardedAllocations::~GuardedAllocations() { g_guarded_size = 0; }

size_t GuardedAllocations::guarded() const { return g_guarded_count.load() - before_; }

}  // namespace xml_test
