// The method tables of objects and templates: one obj_system::Func_Info per
// method, gathered in an obj_system::Func_Map. Tables are static data of
// their owners, built once and never freed.
//
// A method's handler is a plain function that calls the member function of
// the object's class: obj_system::kHandler<&CMyView::OnInvoke_Draw> makes one
// for a member taking (int count, Value* first parameter, Value* result). It
// casts the IQorObject to the class, so the class must derive from
// IQorObject without a virtual base on the way.
#pragma once

#include <cstdint>

#include "core/value/value.h"
#include "qor_core_export.h"

class IQorObject;

namespace obj_system {

struct FuncHandler {
  // Null for an entry without a handler (the built-in commands).
  void (*call)(IQorObject* object, int count, qor_value::Value* params, qor_value::Value* result);
};

// Flags of a method: the marks of the caller rule (caller.h says which
// callers each admits). An unmarked method admits every caller.
// In-process only: the method takes, returns or writes through handle-table
// ids of this process (tables, strings, objects), or runs a text as page
// script.
constexpr uint32_t kFuncInProcessOnly = 0x1;
// In-process or script: a method that a script object offers its own script.
constexpr uint32_t kFuncInProcessOrScript = 0x2;

struct Func_Info {
  uint8_t kind;         // 1 in every table of the system
  int32_t return_type;  // the qor_value::ValueType of the result, 0 for none
  int32_t id;           // the method's number in its template; 1000 to 1002 are the built-in commands
  const char* name;     // "OnInvoke_..." or "OnCommand_..."
  // One character per parameter, whose code is its qor_value::ValueType;
  // null: the parameter count is not checked.
  const char* params;
  const char* param_names;
  const char* document;  // a caption in Chinese
  uint32_t flags;        // kFuncInProcessOnly, kFuncInProcessOrScript, else 0
  FuncHandler handler;
};

struct Func_Map {
  int32_t reserved;
  const Func_Info* entries;
  int32_t count;
};

// The first entry whose name equals name byte for byte, or whose id equals
// id; null for a null or empty table and for no match.
QOR_CORE_API const Func_Info* FindFuncEntry(const Func_Map* map, const char* name);
QOR_CORE_API const Func_Info* FindFuncEntry(const Func_Map* map, uint32_t id);

namespace detail {

template <typename T>
struct MemberClass;
template <typename C, typename R>
struct MemberClass<R (C::*)(int, qor_value::Value*, qor_value::Value*)> {
  using type = C;
};

template <auto Method>
void CallMember(IQorObject* object, int count, qor_value::Value* params, qor_value::Value* result) {
  using Class = typename MemberClass<decltype(Method)>::type;
  (static_cast<Class*>(object)->*Method)(count, params, result);
}

}  // namespace detail

template <auto Method>
inline constexpr FuncHandler kHandler{&detail::CallMember<Method>};

}  // namespace obj_system
