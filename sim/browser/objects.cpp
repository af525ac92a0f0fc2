// Memory, identifiers, objects and variants as the browser keeps them. Every
// pointer the plug-in hands back is looked up before it is followed, so that
// a double release or a stray free is reported instead of crashing the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/browser/session_internal.h"

namespace sim_browser {
namespace detail {

using namespace npapi;

namespace {
// Bounds on what a plug-in can make the browser hold.
constexpr uint64_t kMemoryLimit = 256 << 20;
// 1 << 20 is 1,048,576. Identifiers stay until the session goes, so this bounds the distinct names
// of a whole run.
constexpr size_t kIdentifierLimit = 1 << 20;
// Counts only objects alive at the same time, since Deallocate takes them out of the table again.
constexpr size_t kObjectLimit = 1 << 20;

std::string Address(const void* p) {
  char text[32];
  snprintf(text, sizeof text, "%p", p);
  return text;
}
}  // namespace

// Refuses a block that would take the running total over the limit. The requested size is recorded
// with the pointer, so MemFree can subtract exactly what was added here.
void* Session::MemAlloc(uint32_t size) {
  if (allocated_bytes_ + size > kMemoryLimit) return nullptr;
  // A zero-byte request still gets a distinct pointer to record, because malloc(0) may return
  // null. It adds 0 to the total.
  void* p = malloc(size ? size : 1);
  if (!p) return nullptr;
  allocations_[p] = size;
  allocated_bytes_ += size;
  return p;
}

void Session::MemFree(void* p, const char* who) {
  if (!p) return;
  // The table decides whether the pointer may be freed; an unknown one is only reported.
  auto it = allocations_.find(p);
  if (it == allocations_.end()) {
    Report(std::string(who) + ": memory at " + Address(p) +
           " that NPN_MemAlloc did not give, or that was freed already");
    return;
  }
  allocated_bytes_ -= it->second;
  allocations_.erase(it);
  free(p);
}

// Copies the text with its closing zero, so "abc" takes 4 bytes. The size check keeps the added
// byte from wrapping the 32-bit size to 0.
void* Session::MemCopy(const std::string& text) {
  if (text.size() >= UINT32_MAX) return nullptr;
  char* p = static_cast<char*>(MemAlloc(static_cast<uint32_t>(text.size() + 1)));
  if (p) memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// The same name always gives the same pointer, so a plug-in can compare identifiers by address.
NPIdentifier Session::Identifier(const std::string& name) {
  auto it = identifiers_.find(name);
  if (it != identifiers_.end()) return it->second;
  if (identifier_names_.size() >= kIdentifierLimit) {
    Report("the plug-in asked for more than " + std::to_string(kIdentifierLimit) + " identifiers");
    return nullptr;
  }
  identifier_names_.push_back(name);
  // The identifier is the address of the stored name, so identifier_names_ must keep its elements
  // in place as it grows. NameOf relies on this when it casts back.
  NPIdentifier id = &identifier_names_.back();
  identifiers_.emplace(name, id);
  identifier_ids_.insert(id);
  return id;
}

const std::string* Session::NameOf(NPIdentifier id) const {
  // Only identifiers the browser gave are followed.
  if (!id || !identifier_ids_.count(id)) return nullptr;
  return static_cast<const std::string*>(id);
}

NPObject* Session::CreateObject(NPP npp, NPClass* cls) {
  if (!cls) {
    Report("NPN_CreateObject: no class");
    return nullptr;
  }
  if (cls->structVersion < 1 || cls->structVersion > NP_CLASS_STRUCT_VERSION) {
    Report("NPN_CreateObject: a class of structure version " + std::to_string(cls->structVersion));
    return nullptr;
  }
  if (objects_.size() >= kObjectLimit) {
    Report("the plug-in made more than " + std::to_string(kObjectLimit) + " objects");
    return nullptr;
  }
  // The class may supply its own larger object; without an allocate function a plain NPObject
  // comes from malloc, which matches the free in Deallocate.
  NPObject* object =
      cls->allocate ? cls->allocate(npp, cls) : static_cast<NPObject*>(malloc(sizeof(NPObject)));
  if (!object) return nullptr;
  // Entering a living object twice would reset its count and its record while references to it are
  // still held.
  if (objects_.count(object)) {
    Report("NPN_CreateObject: the class's allocate gave an object that is alive");
    return nullptr;
  }
  // The class and the first reference are set here, whatever allocate left in those fields. That
  // reference belongs to the caller.
  object->_class = cls;
  object->referenceCount = 1;
  objects_[object] = ObjectRecord{npp, 0};
  return object;
}

bool Session::IsAlive(NPObject* object) const { return object && objects_.count(object); }

NPObject* Session::Retain(NPObject* object, const char* who) {
  if (!IsAlive(object)) {
    Report(std::string(who) + ": an object at " + Address(object) + " that is not alive");
    return object;
  }
  ++object->referenceCount;
  return object;
}

// The plug-in may give up only references beyond the browser's own. With a count of 2 and one
// browser reference, the first release leaves 1 and the second is refused, because 1 <= 1.
void Session::Release(NPObject* object, const char* who) {
  if (!object) return;
  auto it = objects_.find(object);
  if (it == objects_.end()) {
    Report(std::string(who) + ": an object at " + Address(object) +
           " that is not alive: released once too often, or never made by NPN_CreateObject");
    return;
  }
  if (object->referenceCount <= it->second.browser_refs) {
    Report(std::string(who) + ": an object at " + Address(object) +
           " released once too often: only the browser's own references were left");
    return;
  }
  if (--object->referenceCount == 0) Deallocate(object);
}

// Marks one reference already in the count as the browser's; referenceCount itself does not
// change. ReleaseOwn is the counterpart.
void Session::Adopt(NPObject* object) {
  auto it = objects_.find(object);
  if (it != objects_.end()) ++it->second.browser_refs;
}

void Session::ReleaseOwn(NPObject* object) {
  auto it = objects_.find(object);
  if (it == objects_.end() || it->second.browser_refs == 0) return;
  // Both counts drop together, so the number of references left to the plug-in stays the same.
  --it->second.browser_refs;
  if (--object->referenceCount == 0) Deallocate(object);
}

void Session::Deallocate(NPObject* object) {
  objects_.erase(object);  // first: a deallocate may release other objects
  // The class is read before the object goes, since the memory may be gone after the next call.
  NPClass* cls = object->_class;
  if (cls && cls->deallocate) {
    cls->deallocate(object);
  } else {
    free(object);
  }
}

void Session::ReleaseVariant(NPVariant* variant, const char* who) {
  if (!variant) return;
  if (variant->type == NPVariantType::String) {
    MemFree(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters), who);
  } else if (variant->type == NPVariantType::Object) {
    Release(variant->value.objectValue, who);
  }
  // Made void after the release, so releasing the same variant again does nothing.
  VOID_TO_NPVARIANT(*variant);
}

// Objects go before memory blocks, because a class's deallocate may still free blocks; only what
// is left after that is reported as leaked memory.
void Session::ReclaimLeaks() {
  if (!objects_.empty()) {
    std::string what = std::to_string(objects_.size()) + " object(s) still alive at shutdown:";
    size_t listed = 0;
    for (const auto& [object, record] : objects_) {
      // The message opens with the full count but lists ten objects at most.
      if (++listed > 10) break;
      what += " " + Address(object) + " (" + std::to_string(object->referenceCount) + " reference(s)" +
              (object == window_object_ ? ", the page's window object" : "") + ")";
    }
    Report(what);
    // As a browser tears a page down: invalidate all, then deallocate.
    std::vector<NPObject*> left;
    // Works on a copy, as an invalidate may release objects and change the table; hence also the
    // check that each one is still alive.
    for (const auto& entry : objects_) left.push_back(entry.first);
    for (NPObject* object : left)
      if (IsAlive(object) && object->_class && object->_class->invalidate)
        object->_class->invalidate(object);
    while (!objects_.empty()) Deallocate(objects_.begin()->first);
  }
  window_object_ = nullptr;
  if (!allocations_.empty()) {
    Report(std::to_string(allocations_.size()) + " block(s) of NPN_MemAlloc memory (" +
           std::to_string(allocated_bytes_) + " bytes) not freed at shutdown");
    // Frees directly instead of through MemFree, which would erase entries from the table during
    // the walk.
    for (const auto& entry : allocations_) free(entry.first);
    allocations_.clear();
    allocated_bytes_ = 0;
  }
}

}  // namespace detail
}  // namespace sim_browser
