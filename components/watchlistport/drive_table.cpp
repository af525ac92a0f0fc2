/*
 * Builds the table of drive folders and translates folder texts through it. Load enters the
 * defaults first and then applies the file's entries in order, so the last entry for a letter
 * wins. Map only reads the table: before Load, a text with a drive letter fails and other texts
 * pass unchanged.
 */
#include "components/watchlistport/drive_table_internal.h"

#include <cstdlib>

#include "platform/text/code_page.h"
#include "platform/win/profile.h"

namespace watchlistport {

namespace {

// Gives the letter in upper case, or 0, so that "e:" and "E:" share one entry of the table.
char DriveLetter(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return 0;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

// The user's Windows-compatibility prefix as a system name; empty when
// neither $WINEPREFIX nor $HOME is set.
std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix && *prefix) return qor_platform::Utf8ToGbk(prefix);
  const char* home = std::getenv("HOME");
  if (home && *home) return qor_platform::Utf8ToGbk(home) + "/.wine";
  return {};
}

}  // namespace

void DriveTable::Load(const std::string& config_folder) {
  folders_.clear();
  // Set even when no entry is found, so that callers testing loaded() do not read the file again.
  loaded_ = true;
  const std::string prefix = WinePrefix();
  if (!prefix.empty()) {
    folders_['C'] = prefix + "/drive_c";
    folders_['D'] = prefix + "/dosdevices/d:";
  }
  const std::string file = config_folder + "\\imptstk.ini";
  // A list of the section's keys, each ended by a zero.
  const std::string keys = win::GetPrivateProfileString("drives", nullptr, "", file.c_str());
  for (size_t at = 0; at < keys.size();) {
    size_t end = keys.find('\0', at);
    if (end == std::string::npos) end = keys.size();
    const std::string key = keys.substr(at, end - at);
    at = end + 1;
    const char letter = DriveLetter(key);
    // DriveLetter looks at the first two characters only; the size test refuses longer keys such
    // as "C:x".
    if (!letter || key.size() != 2) continue;
    std::string folder = win::GetPrivateProfileString("drives", key.c_str(), "", file.c_str());
    // An empty value also removes a default, after which Map fails for that letter.
    if (folder.empty())
      folders_.erase(letter);
    else
      folders_[letter] = folder[0] == '/' ? folder : config_folder + "\\" + folder;
  }
}

bool DriveTable::Map(std::string_view text, std::string* name) const {
  const char letter = DriveLetter(text);
  if (!letter) {
    name->assign(text);
    return true;
  }
  auto it = folders_.find(letter);
  if (it == folders_.end()) {
    name->clear();
    return false;
  }
  std::string_view rest = text.substr(2);
  *name = it->second;
  // "D:Soft" needs a separator put in, "D:\Soft" brings its own, and "D:" alone gives the bare
  // folder.
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') *name += '\\';
  name->append(rest);
  return true;
}

}  // namespace watchlistport
