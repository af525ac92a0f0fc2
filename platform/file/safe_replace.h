// Replacing a file by a finished copy of its new content so that a process
// killed, or a machine stopped, at any point leaves the file with its old
// bytes or its new ones: the safe saves of the configuration files and of the
// store's exports go through it.
//
// Names are the file layer's (GBK, either separator). Any thread; two
// replacements of one file at once are the callers' to avoid (they share
// the replacement's and backup's names). Failures set the last error.
#pragma once

#include <string_view>

#include "qor_platform_export.h"

namespace qor_platform {

// Puts `replacement` in the place of `target` (a file, or no file yet):
//  1. the replacement's bytes are flushed to the disk;
//  2. with a backup name: a backup of the target (a hard link, or a copy
//     where the file system refuses links) replaces any file of that name,
//     the target staying in place;
//  3. one rename puts the replacement over the target;
//  4. the folder is flushed, so that the rename is on the disk too.
// True when all of it is done: the replacement's name is then gone and the
// backup is left to the caller. False when a step before the rename fails or
// the target is no file (a folder): the target is as it was, the replacement
// is left to the caller, and a backup made by this call is removed (one left
// by an earlier call is replaced only once the new backup can be made).
// False after the rename only when the folder cannot be flushed: the target
// then holds the new bytes, which may not be on the disk yet, and the
// backup is kept.
QOR_PLATFORM_API bool ReplaceFileSafely(std::string_view target, std::string_view replacement,
                                        std::string_view backup);

// The steps above, in their order, for tests.
enum class ReplaceStep { kFlush, kBackup, kRename, kFlushFolder };
// A hook called before each step: false fails that step (ERROR_WRITE_FAULT);
// a test may also end its process there to stop the replacement between
// two steps. Null for none. Set while no replacement runs.
using ReplaceStepHook = bool (*)(ReplaceStep step);
QOR_PLATFORM_API void SetReplaceStepHook(ReplaceStepHook hook);

}  // namespace qor_platform
