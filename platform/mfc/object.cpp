/*
 * Keeps the table of class records and answers questions about them. Static ClassRegistration
 * objects add the records at start-up; FromName searches them under the same mutex, and
 * CreateObject by name builds on it. IsKindOf needs no table, as it follows the base pointers from
 * the object's own record.
 */
#include "platform/mfc/object.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace mfc {

namespace {

struct Classes {
  std::mutex mutex;
  std::vector<const CRuntimeClass*> records;
};

Classes& Table() {
  // Made on the first call, so registrations in different source files may run in whatever order.
  static Classes* table = new Classes;  // filled during static initialisation, kept to the end
  return *table;
}

}  // namespace

detail::ClassRegistration::ClassRegistration(const CRuntimeClass* record) {
  Classes& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.records.push_back(record);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

win::BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    if (c == base) return win::TRUE;
  }
  return win::FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* class_name) {
  if (!class_name) return nullptr;
  Classes& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (const CRuntimeClass* c : t.records) {
    // Should two records share a name, the one registered first is found.
    if (std::strcmp(c->m_lpszClassName, class_name) == 0) return c;
  }
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* class_name) {
  const CRuntimeClass* c = FromName(class_name);
  return c ? c->CreateObject() : nullptr;
}

// Written out by hand because the macros need a base class, and this record ends the chain.
const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};
static const detail::ClassRegistration qor_registration_CObject(&CObject::classCObject);

CObject::~CObject() = default;

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

win::BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

QOR_IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

}  // namespace mfc
