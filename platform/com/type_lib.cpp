/*
 * Answers every type library request with TYPE_E_LIBNOTREGISTERED, nulling the out pointer if
 * given.
 */
#include "platform/com/type_lib.h"

namespace com {

HRESULT LoadRegTypeLib(REFGUID, WORD, WORD, LCID, ITypeLib** out) {
  if (out) *out = nullptr;
  return TYPE_E_LIBNOTREGISTERED;
}

}  // namespace com
