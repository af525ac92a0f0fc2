// The listings of saved templates and of frequent indicators.
#include "platform/mfc/file_find.h"
#include "platform/text/dbcs.h"
#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/template_files.h"

namespace qor_chart {

namespace {

// A folder name from the server's texts stays one folder below IndiTemp.
bool IsPlainFolderName(const std::string& name) {
  // The GBK-aware search matters because the second byte of a double-byte character can equal a
  // backslash. An empty name passes, which is how the common folder gets through.
  return qor_platform::GbkFindFirstOf(name, "\\/") == std::string::npos &&
         name.find("..") == std::string::npos;
}

// The file title (name without its extension).
std::string FileTitle(const std::string& name) {
  // Only the last dot ends the title, so "a.b.TPT" gives "a.b".
  const size_t dot = qor_platform::GbkFindLast(name, '.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int QorDataSource::ListTemplates(mfc::CStringArray& out, const ObjectInfo& info, bool tpt) const {
  out.RemoveAll();
  const char* pattern = tpt ? "*.TPT" : "*.TPM";
  const std::string market = GetMainObj().substr(0, 2);
  const std::string folders[3] = {market + info.label, std::string(), market + info.typeName};
  const std::string base = GetUserDataFolder() + "\\IndiTemp\\";
  int found = 0;
  for (const std::string& sub : folders) {
    if (!IsPlainFolderName(sub)) continue;
    mfc::CFileFind finder;
    const std::string spec = base + (sub.empty() ? std::string() : sub + "\\") + pattern;
    bool more = finder.FindFile(spec.c_str());
    while (more) {
      // FindNextFile loads the current entry and tells whether another follows, so the entry is
      // handled even when it answers false. A folder without matches never enters the loop.
      more = finder.FindNextFile();
      if (finder.IsDirectory() || finder.IsDots()) continue;
      // Counted before duplicates are merged: one title in two folders counts 2 but is listed
      // once.
      ++found;
      InsertSortedUnique(FileTitle(finder.GetFileName()), out);
    }
  }
  return found;
}

int QorDataSource::ListIndices(mfc::CStringArray& out, bool firstGroup) const {
  out.RemoveAll();
  for (const auto& entry : library.freqGroups) {
    const FreqIndiGroup& group = entry.second;
    // Groups come in the order of the map's keys; the break below ends the listing after the first
    // one accepted, even if it is empty.
    if (!firstGroup && group.type != "0") continue;
    for (const std::string& name : group.indis) out.Add(mfc::CString(name));
    break;
  }
  return 0;
}

}  // namespace qor_chart
