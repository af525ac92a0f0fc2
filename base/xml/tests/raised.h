// What a call raises through the wrappers, for the tests that expect a
// failure: the HRESULT of the CComException* it throws (the exception then
// freed, as a catcher must), or S_OK when it throws nothing.
#pragma once

#include "base/xml/com_exception.h"

namespace xml_test {

template <class F>
com::HRESULT Raised(F&& call) {
  try {
    call();
  } catch (qor_base::CComException* e) {
    com::HRESULT hr = e->m_hr;
    e->Delete();
    return hr;
  }
  return com::S_OK;
}

}  // namespace xml_test
