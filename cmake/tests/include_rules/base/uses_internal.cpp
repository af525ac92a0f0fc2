#include "platform/win/window_internal.h"
