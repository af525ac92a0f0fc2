#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/file/file.h"
#include "platform/mfc/app.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_find.h"
#include "platform/text/code_page.h"
#include "tools/catalogc/catalogc.h"

namespace catalogc {

namespace {

// The terminal speaks UTF-8; names inside the program are GBK, as the file
// layer takes them. The ".po" and ".mox" bytes themselves are never converted.
// Control characters (from file names) are written as escapes, never sent to
// the terminal as they stand.
void Say(const std::string& line) {
  std::fputs(EscapeControls(qor_platform::GbkToUtf8(line)).c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// One answer of at most 299 characters, trimmed; empty at the end of input.
std::string Ask() {
  std::fputs(">> ", stdout);
  std::fflush(stdout);
  char buf[300];
  if (!std::fgets(buf, sizeof buf, stdin)) return {};
  return Trim(qor_platform::Utf8ToGbk(buf));
}

bool IsDirectory(const std::string& path) {
  mfc::CFileFind probe;
  std::string spec = path;
  if (!spec.empty() && spec.back() != '/' && spec.back() != '\\') spec += '/';
  return probe.FindFile((spec + "*.*").c_str());
}

std::string ChooseFolder(const std::string& answer) {
  std::string folder;
  if (answer.empty()) {
    folder = GetModuleDir();
    Say("default<" + folder + "> accepted");
  } else if (answer.find(':') != std::string::npos) {
    folder = answer;
  } else if (answer[0] == '/' && IsDirectory(answer)) {
    folder = answer;  // an absolute Linux folder
  } else if (answer[0] == '\\' || answer[0] == '/') {
    folder = GetModuleDir() + answer.substr(1);
  } else {
    folder = GetModuleDir() + answer;
  }
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  return folder;
}

}  // namespace

int RunMain() {
  if (!mfc::AfxWinInit("", 0)) {
    std::fputs("Fatal Error: MFC initialization failed\n", stdout);
    std::fflush(stdout);
    return 1;
  }
  RunInteractive();
  return 0;
}

void RunInteractive() {
  Say("catalogc 1.0");
  Say("Translation catalogue compiler: .po to .mox");
  Say("------------------------------------------");
  Say("This version need po file encoded by UTF-8");
  Say("");
  Say("Please input search directory (default is the same as catalogc.exe)");
  std::string folder = ChooseFolder(Ask());

  Say("");
  Say("Recursive or NOT (Y/N)");
  std::string answer = Ask();
  bool recursive = true;
  if (!answer.empty() && (answer[0] == 'n' || answer[0] == 'N')) {
    recursive = false;
  } else if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) {
    Say("default<Y> accepted");
  }

  Say("");
  Say("Converting po files to mox files ...");
  Say("");
  WalkDirectory(folder, recursive);
  Say("");
  Say("Finished!!");
  char buf[300];
  if (!std::fgets(buf, sizeof buf, stdin)) return;  // waits for Enter
}

void WalkDirectory(const std::string& folder, bool recursive) {
  mfc::CFileFind find;
  bool more = find.FindFile((folder + "*.*").c_str());
  while (more) {
    more = find.FindNextFile();
    if (find.IsDots()) continue;
    std::string path = find.GetFilePath();
    if (find.IsDirectory()) {
      // A link to a folder is not followed: one back up the tree would never end.
      if (recursive && !find.MatchesMask(win::FILE_ATTRIBUTE_REPARSE_POINT)) {
        WalkDirectory(path + "\\", true);
      }
    } else if (EndsWith(".po", ToLowerCopy(path))) {
      ConvertPoFile(path);
    }
  }
}

void ConvertPoFile(const std::string& path) {
  std::string out_path = path.substr(0, path.size() - 2) + "mox";

  std::string buffer;
  mfc::CFile in;
  if (!in.Open(path.c_str(), mfc::CFile::modeRead | mfc::CFile::typeBinary)) {
    Say("[Error] Failed to open file: " + path);
    return;
  }
  std::vector<std::string> pairs;
  try {
    uint64_t length = in.GetLength();
    // The read takes a 32-bit count; a file beyond it, or beyond the memory
    // there is, is not read.
    if (length > UINT32_MAX) {
      Say("[Error] Failed to read file: " + path);
      return;
    }
    buffer.resize(length);
    if (in.Read(buffer.data(), static_cast<unsigned>(length)) != length) {
      Say("[Error] Failed to read file: " + path);
      return;
    }
    in.Close();
    pairs = ParsePo(buffer);
  } catch (const mfc::CFileException&) {
    Say("[Error] Failed to read file: " + path);
    return;
  } catch (const std::bad_alloc&) {
    Say("[Error] Failed to read file: " + path);
    return;
  } catch (const std::length_error&) {
    Say("[Error] Failed to read file: " + path);
    return;
  }
  buffer = std::string();

  Say("Write " + out_path + " ...");
  // Never written through a link: one could name any file of the system.
  win::File handle;
  if (!handle.Open(out_path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS,
                   win::FILE_FLAG_OPEN_REPARSE_POINT)) {
    Say("[Error] Failed to create file: " + out_path);
    return;
  }
  mfc::CFile out(std::move(handle), out_path);
  try {
    std::string mox = BuildMox(pairs);
    out.Write(mox.data(), static_cast<unsigned>(mox.size()));
    out.Close();
  } catch (const mfc::CFileException&) {
    out.Abort();
    Say("[Error] Failed to write file: " + out_path);
    return;
  } catch (const std::bad_alloc&) {
    out.Abort();
    Say("[Error] Failed to write file: " + out_path);
    return;
  }
  Say(std::to_string(pairs.size() / 2) + " items written");
  Say("");
}

}  // namespace catalogc
