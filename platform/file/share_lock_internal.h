// Sharing between opens of one file, kept in open-file-description locks on
// bytes far beyond any real file's end, so that every process (and every
// handle of this one) sees the opens of the others. Each open holds a shared
// lock on a byte for each access it has and each sharing it refuses; an open
// conflicts when another holds a byte that it must not meet.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace qor_platform {

// Takes the locks of an open with `access` and `share` on `fd` (which must be
// readable), false when another open refuses this one or this one refuses
// another; true on a file system without locks. The locks go with the
// descriptor when it is closed.
bool TakeShareLocks(int fd, win::DWORD access, win::DWORD share);

// True when some open of the file at `native` does not share deletion (so it
// cannot be deleted, renamed or replaced now).
bool HeldAgainstDelete(const std::string& native);

}  // namespace qor_platform
