// Script objects between page and plug-in: identifiers, strings, variants,
// objects and their classes.
//
// An identifier stands for one name: the browser interns it, so one name
// always gives the same identifier for the life of the browser. Objects are
// counted: NPN_CreateObject gives one reference, NPN_RetainObject adds one,
// NPN_ReleaseObject gives one up and deallocates the object at zero.
// Memory of a string variant that crosses the interface comes from
// NPN_MemAlloc and is given back with NPN_ReleaseVariantValue.
#pragma once

#include <cstdint>

#include "platform/npapi/types.h"

namespace npapi {

using NPUTF8 = char;
using NPIdentifier = void*;

// UTF-8 bytes with their length; not ended by a zero.
struct NPString {
  const NPUTF8* UTF8Characters;
  uint32_t UTF8Length;
};

enum class NPVariantType : int32_t {
  Void = 0,
  Null = 1,
  Bool = 2,
  Int32 = 3,
  Double = 4,
  String = 5,
  Object = 6
};

struct NPObject;
struct NPClass;

struct NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    int32_t intValue;
    double doubleValue;
    NPString stringValue;
    NPObject* objectValue;
  } value;
};

// The operations of an object, called by the browser (and by NPN_* calls on
// the object). Any entry may be null: the browser then answers false (or,
// for allocate and deallocate, uses plain memory).
using NPAllocateFunctionPtr = NPObject* (*)(NPP npp, NPClass* aClass);
using NPDeallocateFunctionPtr = void (*)(NPObject* npobj);
using NPInvalidateFunctionPtr = void (*)(NPObject* npobj);
using NPHasMethodFunctionPtr = bool (*)(NPObject* npobj, NPIdentifier name);
using NPInvokeFunctionPtr = bool (*)(NPObject* npobj, NPIdentifier name, const NPVariant* args,
                                     uint32_t argCount, NPVariant* result);
using NPInvokeDefaultFunctionPtr = bool (*)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                            NPVariant* result);
using NPHasPropertyFunctionPtr = bool (*)(NPObject* npobj, NPIdentifier name);
using NPGetPropertyFunctionPtr = bool (*)(NPObject* npobj, NPIdentifier name, NPVariant* result);
using NPSetPropertyFunctionPtr = bool (*)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
using NPRemovePropertyFunctionPtr = bool (*)(NPObject* npobj, NPIdentifier name);
using NPEnumerationFunctionPtr = bool (*)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
using NPConstructFunctionPtr = bool (*)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                        NPVariant* result);

constexpr uint32_t NP_CLASS_STRUCT_VERSION = 3;

// Twelve entries after the structure version, in this order.
struct NPClass {
  uint32_t structVersion;
  NPAllocateFunctionPtr allocate;
  NPDeallocateFunctionPtr deallocate;
  NPInvalidateFunctionPtr invalidate;
  NPHasMethodFunctionPtr hasMethod;
  NPInvokeFunctionPtr invoke;
  NPInvokeDefaultFunctionPtr invokeDefault;
  NPHasPropertyFunctionPtr hasProperty;
  NPGetPropertyFunctionPtr getProperty;
  NPSetPropertyFunctionPtr setProperty;
  NPRemovePropertyFunctionPtr removeProperty;
  NPEnumerationFunctionPtr enumerate;
  NPConstructFunctionPtr construct;
};

// The header every object begins with; the browser keeps the count.
struct NPObject {
  NPClass* _class;
  uint32_t referenceCount;
};

// Reading and filling variants. A string put in a variant is not copied:
// its bytes must outlive the variant's use.
inline bool NPVARIANT_IS_VOID(const NPVariant& v) { return v.type == NPVariantType::Void; }
inline bool NPVARIANT_IS_NULL(const NPVariant& v) { return v.type == NPVariantType::Null; }
inline bool NPVARIANT_IS_BOOLEAN(const NPVariant& v) { return v.type == NPVariantType::Bool; }
inline bool NPVARIANT_IS_INT32(const NPVariant& v) { return v.type == NPVariantType::Int32; }
inline bool NPVARIANT_IS_DOUBLE(const NPVariant& v) { return v.type == NPVariantType::Double; }
inline bool NPVARIANT_IS_STRING(const NPVariant& v) { return v.type == NPVariantType::String; }
inline bool NPVARIANT_IS_OBJECT(const NPVariant& v) { return v.type == NPVariantType::Object; }

inline bool NPVARIANT_TO_BOOLEAN(const NPVariant& v) { return v.value.boolValue; }
inline int32_t NPVARIANT_TO_INT32(const NPVariant& v) { return v.value.intValue; }
inline double NPVARIANT_TO_DOUBLE(const NPVariant& v) { return v.value.doubleValue; }
inline const NPString& NPVARIANT_TO_STRING(const NPVariant& v) { return v.value.stringValue; }
inline NPObject* NPVARIANT_TO_OBJECT(const NPVariant& v) { return v.value.objectValue; }

inline void VOID_TO_NPVARIANT(NPVariant& v) {
  v.type = NPVariantType::Void;
  v.value.objectValue = nullptr;
}
inline void NULL_TO_NPVARIANT(NPVariant& v) {
  v.type = NPVariantType::Null;
  v.value.objectValue = nullptr;
}
inline void BOOLEAN_TO_NPVARIANT(bool b, NPVariant& v) {
  v.type = NPVariantType::Bool;
  v.value.boolValue = b;
}
inline void INT32_TO_NPVARIANT(int32_t i, NPVariant& v) {
  v.type = NPVariantType::Int32;
  v.value.intValue = i;
}
inline void DOUBLE_TO_NPVARIANT(double d, NPVariant& v) {
  v.type = NPVariantType::Double;
  v.value.doubleValue = d;
}
inline void STRINGN_TO_NPVARIANT(const NPUTF8* chars, uint32_t length, NPVariant& v) {
  v.type = NPVariantType::String;
  v.value.stringValue = NPString{chars, length};
}
inline void OBJECT_TO_NPVARIANT(NPObject* object, NPVariant& v) {
  v.type = NPVariantType::Object;
  v.value.objectValue = object;
}

}  // namespace npapi
