// Descriptors of open files that the layers above hold as plain numbers (the
// file helpers hand them out): closed here, so no caller needs the system's
// own headers.
#pragma once

#include "qor_platform_export.h"

namespace qor_platform {

// Closes the descriptor; false for a negative one or when the system reports
// a failure (errno tells why). The descriptor is gone either way, so it is
// never closed twice. The sharing locks of the open go with it.
QOR_PLATFORM_API bool CloseDescriptor(int fd);

}  // namespace qor_platform
