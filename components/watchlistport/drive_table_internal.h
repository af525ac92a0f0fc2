// The drive table: where the importer's drive letters lie on this system.
// The configuration names folders as a Windows program sees them ("C:",
// "D:\ProgA\", the page's "E:"); the scan keeps those texts, and only the
// calls that touch the disk map them through this table.
//
// The table is the section [drives] of "imptstk.ini" beside "imptstk.xml":
//   [drives]
//   C:=/home/me/.wine/drive_c     ; a leading "/": that folder
//   E:=trees/e                    ; otherwise relative to the configuration folder
//   D:=                           ; empty: the drive has no folder
// By default "C:" and "D:" are the drive folders of the user's
// Windows-compatibility prefix ($WINEPREFIX, else ~/.wine): "drive_c" and
// "dosdevices/d:"; entries of the file replace or add to those. A missing
// file leaves the defaults. Plain value; one thread at a time.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace watchlistport {

class DriveTable {
 public:
  // The defaults, then the file of `config_folder` (GBK, no trailing separator).
  void Load(const std::string& config_folder);
  bool loaded() const { return loaded_; }

  // The system name for a folder text: a text that begins with a drive
  // letter and ":" ("e:" as "E:") is the drive's folder followed by the
  // rest; false for a drive without a folder. Any other text ("/opt/x", a
  // relative name) is the name as it stands.
  bool Map(std::string_view text, std::string* name) const;

 private:
  std::map<char, std::string> folders_;
  bool loaded_ = false;
};

}  // namespace watchlistport
