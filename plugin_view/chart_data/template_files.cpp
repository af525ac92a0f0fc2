/*
 * Builds the template folder paths and keeps a name list sorted by inserting each new name in its
 * place.
 */
#include "plugin_view/chart_data/template_files.h"

#include "base/fs/path.h"
#include "platform/file/file_ops.h"

namespace qor_chart {

std::string GetModuleFolder() {
  std::string folder = qor_base::GPath::GetModuleFolder().string();
  if (folder.empty()) return win::GetCurrentDirectory();
  if (folder.back() == '\\' || folder.back() == '/') folder.pop_back();
  return folder;
}

std::string GetUserDataFolder() { return GetModuleFolder() + "\\UserData\\"; }

bool InsertSortedUnique(const std::string& text, mfc::CStringArray& list) {
  for (int i = 0; i < list.GetSize(); ++i) {
    const int order = list[i].str().compare(text);
    if (order == 0) return false;
    // The first larger entry marks the place, and ascending order rules out a duplicate further
    // on: "b" goes before "c" in {"a", "c"}.
    if (order > 0) {
      list.InsertAt(i, mfc::CString(text));
      return true;
    }
  }
  list.Add(mfc::CString(text));
  return true;
}

}  // namespace qor_chart
