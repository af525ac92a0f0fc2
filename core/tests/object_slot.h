// Storage for one test object at a time, so that a new object is made at the
// very address of one destroyed before it: the case a pointer alone cannot
// tell apart.
#pragma once

#include <new>

#include "core/tests/test_object.h"

namespace qor_core_test {

class ObjectSlot {
 public:
  ObjectSlot() = default;
  ~ObjectSlot() { Destroy(); }
  ObjectSlot(const ObjectSlot&) = delete;
  ObjectSlot& operator=(const ObjectSlot&) = delete;

  // Destroys the object in the slot first (it leaves the tree).
  TestObject* Make(const char* template_name = "CTestObject") {
    Destroy();
    object_ = new (storage_) TestObject(template_name);
    return object_;
  }
  void Destroy() {
    if (object_) object_->~TestObject();
    object_ = nullptr;
  }

 private:
  alignas(TestObject) unsigned char storage_[sizeof(TestObject)];
  TestObject* object_ = nullptr;
};

}  // namespace qor_core_test
