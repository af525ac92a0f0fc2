// libfeedhub.so: the data proxy. Other modules use it only through what this
// header lists; everything else in feedhub/ is the library's own
// (*_internal.h). Text is GBK.
#pragma once

#include "feedhub/api/feedhub_api.h"            // the C API
#include "feedhub/callback/callback_message.h"  // the callback message of a callback window
#include "feedhub/response/ds_response.h"  // the answer record and the callback type
#include "feedhub/util/invalid_values.h"   // the feed's invalid values and their tests
