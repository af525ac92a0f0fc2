// The standard-output line of a file that could not be opened or created:
// "Couldn't open source file: " and the file error's message text (at most
// 1024 bytes). A diagnostic only: a browser has no console.
#pragma once

#include <string>

#include "platform/mfc/file.h"

namespace watchlistport {

void PrintOpenFailure(const mfc::CFileException& error);
// The same for the last error of the file layer on `path`.
void PrintOpenFailure(const std::string& path);

}  // namespace watchlistport
