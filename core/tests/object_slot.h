// Storage for one test object at a time, so that a new object is made at the
// very address of one destroyed before it: the case a pointer alone cannot
// tell apart.
#pragma once

#include <new>
#include <utility>

#include "core/tests/test_object.h"

namespace qor_core_test {

template <typename T = TestObject>
class ObjectSlot {
 public:
  ObjectSlot() : storage_(::operator new(sizeof(T))) {}
  ~ObjectSlot() {
    Destroy();
    ::operator delete(storage_);
  }
  ObjectSlot(const ObjectSlot&) = delete;
  ObjectSlot& operator=(const ObjectSlot&) = delete;

  // Destroys the object in the slot first (it leaves the tree).
  template <typename... Args>
  T* Make(Args&&... args) {
    Destroy();
    object_ = new (storage_) T(std::forward<Args>(args)...);
    return object_;
  }
  void Destroy() {
    if (object_) object_->~T();
    object_ = nullptr;
  }
  T* operator->() const { return object_; }

 private:
  void* storage_;
  T* object_ = nullptr;
};

}  // namespace qor_core_test
