// The plain functions of the command service, for callers without objects:
// begin and end the proxy, post or send a command by names, free a result.
// Parameters and results travel as CP_VALUE records. The functions run on
// the caller's thread (the thread of the window given to CP_BeginProxy, whose
// procedure must pass every message 1025 to CmdScheduler::ExecuteCommand).
// The functions that answer give 0 for success and 1 for failure.
#pragma once

#include <cstdint>

#include "platform/win/window_types.h"
#include "qor_core_export.h"

// type: 0 none, 1 int, 2 float, 3 text. The payload is pointer-wide: the
// int, the float, or a NUL-terminated text (in a result, an array the
// system allocated, freed by CP_FreeValue).
struct CP_VALUE {
  int32_t type;
  union {
    int64_t i;
    float f;
    char* text;
  } value;
};

extern "C" {

QOR_CORE_API int CP_BeginProxy(win::HWND window);
QOR_CORE_API void CP_EndProxy();
// count records from parameters (a record of a type other than 1 to 3, or a
// text record without text, fails the call before anything is queued).
QOR_CORE_API int CP_PostCommand(const char* app_name, const char* path, const char* func_name,
                                const CP_VALUE* parameters, int count);
// Waits without limit; a given result receives an int, float or text (type
// 0 for anything else). A command with an empty application name is posted.
QOR_CORE_API int CP_SendCommand(const char* app_name, const char* path, const char* func_name,
                                const CP_VALUE* parameters, int count, CP_VALUE* result);
// Frees a text result and leaves type 0; other types stay as they are.
QOR_CORE_API void CP_FreeValue(CP_VALUE* value);

}  // extern "C"
