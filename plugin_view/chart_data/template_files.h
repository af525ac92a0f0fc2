// Where saved chart templates lie and how their names are listed: the
// module folder (the folder of libqor_base.so, QOR_MODULE_DIR in tests), its
// "UserData" folder, and a sorted list without repeats.
#pragma once

#include <string>

#include "platform/mfc/array.h"

namespace qor_chart {

// The module folder without its trailing separator; the current folder when
// the module's file name cannot be read.
std::string GetModuleFolder();
// GetModuleFolder() + "\UserData\".
std::string GetUserDataFolder();
// Inserts the text into a list kept in ascending case-sensitive byte order:
// false when it is already there.
bool InsertSortedUnique(const std::string& text, mfc::CStringArray& list);

}  // namespace qor_chart
