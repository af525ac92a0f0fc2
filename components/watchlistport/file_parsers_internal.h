// Readers of other programs' watch-list files (and of the system's own block
// files as a source) into the group set, one class per program, chosen by
// the "ftype" number of the importer's configuration:
//
//   1 CWindFileParser   XML (UTF-8): codes of the first sector      group 0
//   2 CQLFileParser     sectioned text, ANSI or UTF-16               groups 0-8
//   3 CTdxFileParser    line text, ANSI                              group 0
//   4 CEastMFileParser  key text, ANSI or UTF-16                     groups 0-8
//   5 CQorFileParser    block files and their numbered siblings      groups 0-8
//   6 CCPSFileParser    32-bit numbers and their numbered siblings   groups 0-8
//
// Every code goes in by the group set's insert rule. The files are outside
// input: a parser never trusts a length, reads files whole only below
// kMaxWatchListFileBytes and streams text files line by line. Every parser
// catches whatever goes wrong while it reads and then answers false; what it
// inserted before stays. Paths are system names (GBK, either separator).
// A parser holds no state: one object may serve any number of calls, one
// thread at a time.
#pragma once

#include <memory>
#include <string>

#include "components/watchlistport/group_set_internal.h"
#include "platform/mfc/exception.h"

namespace watchlistport {

class CFileParser {
 public:
  virtual ~CFileParser() = default;
  // Reads one file into one group.
  virtual bool Parse(WatchGroup& group, const std::string& path) = 0;
  // Reads a source's file, and for some programs its siblings, into the set.
  virtual bool ParseAll(GroupSet& set, const std::string& path) = 0;
};

// The parser of an "ftype" number; null for a number without one.
std::unique_ptr<CFileParser> MakeFileParser(int ftype);

// Block files. ParseAll reads the path into group 0 and, when the path ends
// with ".BLK" in any case, the path without those four characters followed
// by 1 to 8 and ".BLK" into groups 1 to 8 (自选股.BLK brings in 自选股1.BLK to
// 自选股8.BLK); true when any file was read. Parse takes every code with the
// file's group number (block_file_internal.h), which may differ from the
// group it is read into; the current layout and the older 12-byte one.
class CQorFileParser : public CFileParser {
 public:
  bool Parse(WatchGroup& group, const std::string& path) override;
  bool ParseAll(GroupSet& set, const std::string& path) override;
};

// 32-bit little-endian numbers: 0 to 999,999 give "SH" and six digits,
// 1,000,000 to 1,999,999 "SZ" and six digits of n - 1,000,000, other
// numbers nothing; siblings as for block files.
class CCPSFileParser : public CQorFileParser {
 public:
  bool Parse(WatchGroup& group, const std::string& path) override;
};

// The "WindCodes" of the first child of the root element that has a
// "SectorName": pieces "600000.SH" separated by "|" give "SH600000".
// Documents nested or attributed beyond xml_caps_internal.h are refused.
class CWindFileParser : public CFileParser {
 public:
  bool Parse(WatchGroup& group, const std::string& path) override;
  bool ParseAll(GroupSet& set, const std::string& path) override;  // Parse into group 0
};

// Lines "1600000" (SH600000) and "0000001" (SZ000001); other lines nothing.
class CTdxFileParser : public CFileParser {
 public:
  bool Parse(WatchGroup& group, const std::string& path) override;
  bool ParseAll(GroupSet& set, const std::string& path) override;  // Parse into group 0
};

// Lines "自选股=" (group 0) and "自选股1=" to "自选股8=" followed by entries
// "1.600000,0.000001," (SH600000, SZ000001; the text after the last "," is
// not an entry). Keys are searched from the one after the current group's
// on, so groups only go up; a key followed by nothing ends the file.
class CEastMFileParser : public CFileParser {
 public:
  // The codes ParseAll gives group 0, with their values.
  bool Parse(WatchGroup& group, const std::string& path) override;
  bool ParseAll(GroupSet& set, const std::string& path) override;
};

// Sections "[自选股]" then "[自设股一]" to "[自设股八]" with lines "SH,600000"
// (comma mode), or "[自选股一]" to "[自选股八]" (groups 1 to 8) with lines
// "SH600000" (plain mode); lines before the first section are skipped.
class CQLFileParser : public CFileParser {
 public:
  // The codes ParseAll gives group 0, with their values.
  bool Parse(WatchGroup& group, const std::string& path) override;
  bool ParseAll(GroupSet& set, const std::string& path) override;
};

// Runs `read` and answers what it answers, or false when it throws.
template <class Read>
bool Guarded(Read read) {
  try {
    return read();
  } catch (mfc::CException* e) {
    e->Delete();
  } catch (...) {
  }
  return false;
}

}  // namespace watchlistport
