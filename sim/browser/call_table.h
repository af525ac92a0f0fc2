// The call tables through which the browser simulator calls components'
// operations by name, as a browser's script bridge does from an interface's
// type information: per interface its id and, per operation, its slot (the
// index in the interface's table of virtual functions; QueryInterface is 0)
// and the kinds of its arguments in order.
//
// A table is written from the interface's own header: MakeOperation takes
// the operation's member pointer, so the argument kinds come from its C++
// signature and the call is a real virtual call; the slot written beside it
// is checked against the one the header gives (CheckTable), so a header
// whose operations moved is caught. One file per interface under
// sim/browser/tables/, listed in call_tables.cpp.
//
// The argument kinds and their C++ types:
//   in AString      const xpcom::nsAString&   page string, as UTF-16
//   out AString     xpcom::nsAString&         recorded as UTF-8
//   in AUTF8String  const xpcom::nsACString&  page string, UTF-8 bytes
//   out AUTF8String xpcom::nsACString&        recorded; must be UTF-8
//   in string       const char*               page string (UTF-8 bytes) or null
//   in long         int32_t                   page integer
//   out long        int32_t*                  recorded
//   in boolean      bool                      page boolean
//   out boolean     bool*                     recorded
//   in callback     xpcom::nsISupports* or qor_platform::IPageCallback*
//                                             {"callback": "pageFunction"} or null
//   out variant     xpcom::nsIVariant**       its UTF-8 text recorded, then released
//
// This layout of member pointers (a virtual one holds 1 + its byte offset in
// the table) is that of GCC's C++ ABI on Linux, which this simulator is
// built with only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xpcom/page_callback.h"
#include "platform/xpcom/strings.h"
#include "platform/xpcom/supports.h"
#include "platform/xpcom/variant.h"

namespace sim_browser {

enum class ArgKind {
  kInUtf16,
  kOutUtf16,
  kInUtf8,
  kOutUtf8,
  kInText,
  kInInt32,
  kOutInt32,
  kInBool,
  kOutBool,
  kInCallback,
  kOutVariant,
};

bool IsOut(ArgKind kind);
// "in AString", "out long" ... as above.
const char* KindName(ArgKind kind);

// The storage of one argument of a call: the field its kind uses.
struct ArgValue {
  xpcom::nsAString utf16;
  xpcom::nsACString utf8;
  std::string text;
  bool null_text = false;
  int32_t int32 = 0;
  bool boolean = false;
  qor_platform::IPageCallback* callback = nullptr;
  xpcom::nsIVariant* variant = nullptr;
};

// Calls the operation on an object of the table's interface (the pointer
// that asking for the interface's id gave) with one value per kind.
using Invoker = std::function<xpcom::nsresult(void* object, std::vector<ArgValue>& values)>;

struct Operation {
  std::string name;
  int slot = -1;         // as the table says
  int header_slot = -1;  // as the interface's header gives it; -1 when not virtual
  std::vector<ArgKind> kinds;
  Invoker invoke;
};

struct InterfaceTable {
  std::string name;
  xpcom::nsIID iid{};
  std::vector<Operation> operations;
  // The object as nsISupports, for its Release.
  xpcom::nsISupports* (*as_supports)(void* object) = nullptr;

  const Operation* Find(const std::string& operation) const;
};

// "" when every operation's slot is the header's, after the three of
// nsISupports, and names and slots are unique; else what is wrong.
std::string CheckTable(const InterfaceTable& table);

// Every interface the simulator can call, and one by name (null when none).
const std::vector<InterfaceTable>& InterfaceTables();
const InterfaceTable* FindInterfaceTable(const std::string& name);

// --- writing a table ----------------------------------------------------------

namespace detail {

template <typename T>
struct ArgTraits;

template <>
struct ArgTraits<const xpcom::nsAString&> {
  static constexpr ArgKind kKind = ArgKind::kInUtf16;
  static const xpcom::nsAString& Get(ArgValue& v) { return v.utf16; }
};
template <>
struct ArgTraits<xpcom::nsAString&> {
  static constexpr ArgKind kKind = ArgKind::kOutUtf16;
  static xpcom::nsAString& Get(ArgValue& v) { return v.utf16; }
};
template <>
struct ArgTraits<const xpcom::nsACString&> {
  static constexpr ArgKind kKind = ArgKind::kInUtf8;
  static const xpcom::nsACString& Get(ArgValue& v) { return v.utf8; }
};
template <>
struct ArgTraits<xpcom::nsACString&> {
  static constexpr ArgKind kKind = ArgKind::kOutUtf8;
  static xpcom::nsACString& Get(ArgValue& v) { return v.utf8; }
};
template <>
struct ArgTraits<const char*> {
  static constexpr ArgKind kKind = ArgKind::kInText;
  static const char* Get(ArgValue& v) { return v.null_text ? nullptr : v.text.c_str(); }
};
template <>
struct ArgTraits<int32_t> {
  static constexpr ArgKind kKind = ArgKind::kInInt32;
  static int32_t Get(ArgValue& v) { return v.int32; }
};
template <>
struct ArgTraits<int32_t*> {
  static constexpr ArgKind kKind = ArgKind::kOutInt32;
  static int32_t* Get(ArgValue& v) { return &v.int32; }
};
template <>
struct ArgTraits<bool> {
  static constexpr ArgKind kKind = ArgKind::kInBool;
  static bool Get(ArgValue& v) { return v.boolean; }
};
template <>
struct ArgTraits<bool*> {
  static constexpr ArgKind kKind = ArgKind::kOutBool;
  static bool* Get(ArgValue& v) { return &v.boolean; }
};
template <>
struct ArgTraits<qor_platform::IPageCallback*> {
  static constexpr ArgKind kKind = ArgKind::kInCallback;
  static qor_platform::IPageCallback* Get(ArgValue& v) { return v.callback; }
};
template <>
struct ArgTraits<xpcom::nsISupports*> {
  static constexpr ArgKind kKind = ArgKind::kInCallback;
  static xpcom::nsISupports* Get(ArgValue& v) { return v.callback; }
};
template <>
struct ArgTraits<xpcom::nsIVariant**> {
  static constexpr ArgKind kKind = ArgKind::kOutVariant;
  static xpcom::nsIVariant** Get(ArgValue& v) { return &v.variant; }
};

// The table index of a virtual member function, or -1.
template <typename Method>
int VirtualSlotOf(Method method) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adjust;
  } layout;
  static_assert(sizeof(Method) == sizeof(layout), "a member pointer of GCC's C++ ABI");
  std::memcpy(&layout, &method, sizeof layout);
  if ((layout.ptr & 1) == 0) return -1;
  return static_cast<int>((layout.ptr - 1) / sizeof(void*));
}

template <typename Interface, typename... Args, size_t... I>
xpcom::nsresult CallWith(Interface* object, xpcom::nsresult (Interface::*method)(Args...),
                         [[maybe_unused]] std::vector<ArgValue>& values, std::index_sequence<I...>) {
  return (object->*method)(ArgTraits<Args>::Get(values[I])...);
}

}  // namespace detail

template <typename Interface, typename... Args>
Operation MakeOperation(const char* name, int slot, xpcom::nsresult (Interface::*method)(Args...)) {
  Operation op;
  op.name = name;
  op.slot = slot;
  op.header_slot = detail::VirtualSlotOf(method);
  op.kinds = {detail::ArgTraits<Args>::kKind...};
  op.invoke = [method](void* object, std::vector<ArgValue>& values) {
    return detail::CallWith(static_cast<Interface*>(object), method, values,
                            std::index_sequence_for<Args...>{});
  };
  return op;
}

template <typename Interface>
InterfaceTable MakeInterfaceTable(const char* name, std::vector<Operation> operations) {
  InterfaceTable table;
  table.name = name;
  table.iid = Interface::kIid;
  table.operations = std::move(operations);
  table.as_supports = [](void* object) -> xpcom::nsISupports* { return static_cast<Interface*>(object); };
  return table;
}

}  // namespace sim_browser
