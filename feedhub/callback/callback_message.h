// The callback message: the owner of a callback window calls this from its
// window procedure with the two parameters of the message its proxy was
// configured with, on the window's own thread. The callback of the answer
// the message carries runs inside the call.
#pragma once

#include <cstdint>

#include "feedhub_export.h"

// 0 when the callback was called; -1 when its request, group or proxy no
// longer exists or the message carries no known command.
extern "C" FEEDHUB_API int proxyProcCallbackMessage(uintptr_t wparam, intptr_t lparam);
