// Query strings of arbitrary bytes parsed with decoding, written out again and
// read back: the same parameters must come back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text/url_parameter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool http : {false, true}) {
    qor_base::CUrlParameter params(text, true, http);
    qor_base::CUrlParameter back(params.GetUrlParameter(), true, http);
    qor_base::CUrlParameter::Map a(params.begin(), params.end()), b(back.begin(), back.end());
    if (a != b) abort();
  }
  if (qor_base::CUrlUtil::DecodeForHttpUtility(qor_base::CUrlUtil::EncodeForHttpUtility(text)) != text) abort();
  return 0;
}
