// IWatchlistPort: the watch-list import component as page script reaches
// it through the browser (contract "@" + the maker's domain +
// "/watchlistport;1"; the class id is the interface id). Strings are UTF-16
// both ways (GBK inside, code page 936 through the platform); every
// operation answers NS_OK and reports through its out arguments. One object
// per creation, called on the browser's main thread only; scans and file
// operations block the caller until done.
//
// - SetConfigPath: the folder of "imptstk.xml" (and of its drive table,
//   "imptstk.ini"), without a trailing separator, for the next
//   configuration load; the configuration is loaded only while the object
//   has no sources, so set it before the first scan. Empty selects the
//   library's own folder again.
// - ScanDefaultRoots: when a pre-check finds any source under the roots
//   ("C:" and "D:", or the root a ScanRoot stored), scans and gives the scan
//   result with `found` true; otherwise "" and false.
// - ScanRoot: "" gives "" and false and keeps the stored root; any other
//   root is stored for every later scan and scanned: the scan result, "null"
//   and a line feed when nothing is found, and true.
// - MergeSelection: a JSON object whose member names are program folders of
//   the last scan of this object, merged: the merged codes as a JSON array
//   (trimmed) and true; "" and false for an empty selection, one that is not
//   an object, names more than the scan's finds, or nothing merged.
// - ReadBlockFile: one block file's codes as a JSON array (trimmed); true
//   when the file could be read.
// - WriteBlockFiles: the page's groups (a JSON object of arrays) as block
//   files in the folder (ending with its separator); the writer's answer.
//
// The scan result: a compact JSON object, program folder ("D:\ProgA\") to
// the source's "Name", members in byte order, and a line feed. Folders and
// files are in the form the scan built them: a drive letter is mapped to a
// folder of this system only where the disk is touched (drive table).
#pragma once

#include <cstdint>

#include "platform/xpcom/contract_ids.h"
#include "platform/xpcom/strings.h"
#include "platform/xpcom/supports.h"

namespace watchlistport {

constexpr char kContractId[] = QOR_CONTRACT_ID("watchlistport;1");
constexpr uint32_t kModuleVersion = 27;

struct IWatchlistPort : xpcom::nsISupports {
  static constexpr xpcom::nsIID kIid = {
      0xB51FF399, 0x7507, 0x47FF, {0xB3, 0xE5, 0x4D, 0xEB, 0x84, 0x3C, 0x92, 0x66}};

  virtual xpcom::nsresult SetConfigPath(const xpcom::nsAString& folder) = 0;
  virtual xpcom::nsresult ScanDefaultRoots(xpcom::nsAString& result, bool* found) = 0;
  virtual xpcom::nsresult ScanRoot(const xpcom::nsAString& root, xpcom::nsAString& result, bool* ok) = 0;
  virtual xpcom::nsresult MergeSelection(const xpcom::nsAString& selection, xpcom::nsAString& result,
                                         bool* ok) = 0;
  virtual xpcom::nsresult ReadBlockFile(const xpcom::nsAString& path, xpcom::nsAString& result,
                                        bool* ok) = 0;
  virtual xpcom::nsresult WriteBlockFiles(const xpcom::nsAString& folder, const xpcom::nsAString& groups,
                                          bool* ok) = 0;

 protected:
  ~IWatchlistPort() = default;
};

}  // namespace watchlistport
