// The component model's ids, result codes and reference counts.
//
// An nsID is the 16-byte GUID of platform/com, so interface and class ids of
// both models are written and compared alike. An nsresult has its top bit
// set for a failure; where a code of the component model means what a COM
// code means, it has the same value (checked below).
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/types.h"

namespace xpcom {

using nsID = com::GUID;
using nsIID = nsID;
using nsCID = nsID;
using REFNSIID = const nsIID&;

using nsresult = uint32_t;
using nsrefcnt = uint32_t;

constexpr bool NS_FAILED(nsresult rv) { return (rv & 0x80000000u) != 0; }
constexpr bool NS_SUCCEEDED(nsresult rv) { return !NS_FAILED(rv); }

constexpr nsresult NS_OK = 0;
constexpr nsresult NS_ERROR_NOT_IMPLEMENTED = 0x80004001;
constexpr nsresult NS_NOINTERFACE = 0x80004002;
constexpr nsresult NS_ERROR_NULL_POINTER = 0x80004003;
constexpr nsresult NS_ERROR_FAILURE = 0x80004005;
constexpr nsresult NS_ERROR_OUT_OF_MEMORY = 0x8007000E;
constexpr nsresult NS_ERROR_INVALID_ARG = 0x80070057;
// Creation: an outer object offered to a class that cannot be aggregated; no
// class under the contract id or class id; a library whose module cannot be had.
constexpr nsresult NS_ERROR_NO_AGGREGATION = 0x80040110;
constexpr nsresult NS_ERROR_FACTORY_NOT_REGISTERED = 0x80040154;
constexpr nsresult NS_ERROR_FACTORY_NOT_LOADED = 0x800401F8;
// A variant asked for a form its value does not have.
constexpr nsresult NS_ERROR_CANNOT_CONVERT_DATA = 0x80460001;

static_assert(NS_ERROR_NOT_IMPLEMENTED == static_cast<nsresult>(com::E_NOTIMPL));
static_assert(NS_NOINTERFACE == static_cast<nsresult>(com::E_NOINTERFACE));
static_assert(NS_ERROR_NULL_POINTER == static_cast<nsresult>(com::E_POINTER));
static_assert(NS_ERROR_FAILURE == static_cast<nsresult>(com::E_FAIL));
static_assert(NS_ERROR_OUT_OF_MEMORY == static_cast<nsresult>(com::E_OUTOFMEMORY));
static_assert(NS_ERROR_INVALID_ARG == static_cast<nsresult>(com::E_INVALIDARG));
static_assert(NS_ERROR_NO_AGGREGATION == static_cast<nsresult>(com::CLASS_E_NOAGGREGATION));
static_assert(NS_ERROR_FACTORY_NOT_REGISTERED == static_cast<nsresult>(com::REGDB_E_CLASSNOTREG));

}  // namespace xpcom
