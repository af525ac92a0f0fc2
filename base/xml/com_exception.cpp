/*
 * Keeps the destructor and both raising functions out of line, with AfxThrowComException going
 * through Throw.
 */
#include "base/xml/com_exception.h"

namespace qor_base {

CComException::~CComException() = default;

void CComException::Throw(com::HRESULT hr) { throw new CComException(hr); }

void AfxThrowComException(com::HRESULT hr) { CComException::Throw(hr); }

}  // namespace qor_base
