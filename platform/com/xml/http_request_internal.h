// HTTP requests (XMLHTTP, and ServerXMLHTTP with its time-outs, options and
// proxy) over libcurl. See http_request.cpp for what they speak.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/types.h"

namespace qor_platform {
namespace xml {

// A new request, asked for `iid`; `server` makes a ServerXMLHTTP.
com::HRESULT NewHttpRequest(bool server, com::REFIID iid, void** out);

}  // namespace xml
}  // namespace qor_platform
