// The root of the class tree: CObject with run-time class records, which
// tell an object's class and its bases by name and can make a new object of
// a class that allows it (dynamic creation), and CCmdTarget, the base of the
// window classes.
//
// A class names its record with QOR_DECLARE_DYNAMIC (or QOR_DECLARE_DYNCREATE
// for dynamic creation) in its body and defines it with QOR_IMPLEMENT_DYNAMIC
// (QOR_IMPLEMENT_DYNCREATE) in one source file, next to its base class's
// name; QOR_RUNTIME_CLASS(name) is its record. Defined records are known by
// name to CRuntimeClass::FromName from the start of the program; names are
// the class names as written (without namespaces) and compare exactly.
// Records never change after start-up, so any thread may read them.
#pragma once

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace mfc {

class CObject;

struct QOR_PLATFORM_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  win::UINT m_wSchema;                // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();    // null without dynamic creation
  const CRuntimeClass* m_pBaseClass;  // null for CObject

  // A new object of the class (its caller owns it), or null when the class
  // does not allow dynamic creation.
  CObject* CreateObject() const;
  // Whether the class is `base` or derives from it.
  win::BOOL IsDerivedFrom(const CRuntimeClass* base) const;

  // The record of the class of that name, or null.
  static const CRuntimeClass* FromName(const char* class_name);
  static CObject* CreateObject(const char* class_name);
};

namespace detail {
// Enters a record into the table of FromName; made by QOR_IMPLEMENT_DYNAMIC.
struct QOR_PLATFORM_API ClassRegistration {
  explicit ClassRegistration(const CRuntimeClass* record);
};
}  // namespace detail

class QOR_PLATFORM_API CObject {
 public:
  virtual ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  virtual const CRuntimeClass* GetRuntimeClass() const;
  win::BOOL IsKindOf(const CRuntimeClass* cls) const;

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
};

}  // namespace mfc

#define QOR_RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define QOR_DECLARE_DYNAMIC(class_name)                \
 public:                                               \
  static const ::mfc::CRuntimeClass class##class_name; \
  const ::mfc::CRuntimeClass* GetRuntimeClass() const override;

#define QOR_DECLARE_DYNCREATE(class_name) \
  QOR_DECLARE_DYNAMIC(class_name)         \
  static ::mfc::CObject* CreateObject();

#define QOR_IMPLEMENT_RUNTIMECLASS_(class_name, base_name, create)                                     \
  const ::mfc::CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), 0xFFFF, \
                                                              create, QOR_RUNTIME_CLASS(base_name)};   \
  const ::mfc::CRuntimeClass* class_name::GetRuntimeClass() const {                                    \
    return QOR_RUNTIME_CLASS(class_name);                                                              \
  }                                                                                                    \
  static const ::mfc::detail::ClassRegistration qor_registration_##class_name(                         \
      QOR_RUNTIME_CLASS(class_name));

#define QOR_IMPLEMENT_DYNAMIC(class_name, base_name) \
  QOR_IMPLEMENT_RUNTIMECLASS_(class_name, base_name, nullptr)

#define QOR_IMPLEMENT_DYNCREATE(class_name, base_name)                  \
  ::mfc::CObject* class_name::CreateObject() { return new class_name; } \
  QOR_IMPLEMENT_RUNTIMECLASS_(class_name, base_name, &class_name::CreateObject)

namespace mfc {

// A target of commands; the window classes derive from it.
class QOR_PLATFORM_API CCmdTarget : public CObject {
  QOR_DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
};

}  // namespace mfc
