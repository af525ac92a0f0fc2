// Variants: a value of one of several kinds that crosses an interface as one
// object. The runtime's variant class, made by kVariantContractId
// (platform/xpcom/contract_ids.h) as nsIVariant or nsIWritableVariant, holds
// nothing (VTYPE_EMPTY) or an UTF-8 string (VTYPE_UTF8STRING). Its
// reference count is atomic, so a variant may be handed to another thread;
// its value is not guarded, so only one thread may use it at a time.
#pragma once

#include <cstdint>

#include "platform/xpcom/strings.h"
#include "platform/xpcom/supports.h"
#include "qor_platform_export.h"

namespace xpcom {

constexpr uint16_t VTYPE_EMPTY = 0;
constexpr uint16_t VTYPE_UTF8STRING = 1;

struct QOR_PLATFORM_API nsIVariant : nsISupports {
  static constexpr nsIID kIid = {
      0xAD4D3452, 0x2CE2, 0x4E17, {0xBA, 0x2F, 0xCD, 0x7E, 0xB9, 0xF9, 0xC0, 0xC8}};
  virtual nsresult GetDataType(uint16_t* type) = 0;
  // The string, byte for byte as it was set; NS_ERROR_CANNOT_CONVERT_DATA
  // (and the result emptied) for an empty variant.
  virtual nsresult GetAsAUTF8String(nsACString& result) = 0;

 protected:
  ~nsIVariant() = default;
};

struct QOR_PLATFORM_API nsIWritableVariant : nsIVariant {
  static constexpr nsIID kIid = {
      0xC67DB804, 0xEE7F, 0x4AF4, {0xBF, 0x1F, 0x6C, 0x10, 0x50, 0x30, 0x40, 0x29}};
  // Keeps a copy of the bytes; they are not checked to be UTF-8.
  virtual nsresult SetAsAUTF8String(const nsACString& value) = 0;
  virtual nsresult SetAsEmpty() = 0;

 protected:
  ~nsIWritableVariant() = default;
};

}  // namespace xpcom
