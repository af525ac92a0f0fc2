// StyleList: the styles the configuration "qor_skin\style" lists, and the
// default one. The document's root holds "style" elements:
//   <style name="黑色" default="1" des="...">
//     <colorfont file="black\colorfont.xml"/> <img file="black\images.xml"/>
//   </style>
// Attributes are read in document order: default="1" takes the name read so
// far on its element, so "name" must come first; of several defaults the
// last counts. Styles with an empty name are left out. File names are
// relative to the folder of the style list's own file.
//
// One process-wide object, made on first use under its own lock and
// destroyed when the library unloads; reading and finding run on the UI
// thread.
#pragma once

#include <vector>

#include "platform/mfc/string.h"
#include "qor_skin_export.h"

namespace qor_base {
template <typename T>
class LazySingleton;
}

namespace qor_skin {

struct StyleInfo {
  mfc::CString config_name;  // "qor_skin\style": where the style's files are resolved
  mfc::CString name;
  mfc::CString description;
  mfc::CString colorfont_file;  // full paths: the list's folder + "\" + file
  mfc::CString image_file;
};

class QOR_SKIN_API StyleList {
 public:
  static constexpr char kConfigName[] = "qor_skin\\style";

  static StyleList* GetInstance();

  // Clears the records (not the default name) and reads the list; false
  // when the configuration does not open or has no root.
  bool Read();
  // The first record whose name, trimmed, equals the trimmed name (record
  // names are trimmed in place); null when none does.
  const StyleInfo* Find(const char* name);

  const std::vector<StyleInfo>& Records() const { return records_; }
  const mfc::CString& DefaultName() const { return default_name_; }

 private:
  template <typename T>
  friend class qor_base::LazySingleton;
  StyleList() = default;

  std::vector<StyleInfo> records_;
  mfc::CString default_name_;
};

}  // namespace qor_skin
