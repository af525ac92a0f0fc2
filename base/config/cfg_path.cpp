/*
 * Turns a path node and a modify mode into candidate locations and tries them from the modify mode
 * down to category 0. The constructors fix the node, the mode and the store kind; CPathManager
 * then forms a location when one is needed. EachCandidate drives the opens and the search for an
 * existing file, SaveSequence the saves, and both take a callable that handles one location and
 * reports success. The callables choose the plain-file or the store routine by store_kind_, which
 * is read at construction, not at the time of the open or save.
 */
#include "base/config/cfg_path.h"

#include "base/config/config_operater.h"
#include "base/config/path_manager.h"
#include "base/fs/file_helper.h"
#include "base/storage/store_whole_file_internal.h"
#include "base/xml/com_exception.h"
#include "base/xml/qor_xml_hlp.h"
#include "base/xml/tinyxml_file_internal.h"
#include "platform/file/file.h"
#include "platform/file/file_ops.h"
#include "platform/file/safe_replace.h"
#include "platform/text/dbcs.h"

namespace {

// The category a "modifymode" names, -1 for none.
int ModifyModeOf(const tagElementInfo& element) {
  const std::string text = element.Get("modifymode");
  if (qor_platform::GbkEqualNoCase(text, "system")) return kPathSystem;
  if (qor_platform::GbkEqualNoCase(text, "user")) return kPathUser;
  return -1;
}

int CurrentStoreKind() { return CConfigOperater::GetInstance()->GetFileSystemType() == 1 ? 1 : 0; }

int CategoryOf(const char* path) { return CPathManager::GetInstance()->GetPathCat(path ? path : ""); }

}  // namespace

// The named configuration changes only the modify mode here; the node keeps the category found for
// its path. A system path with a configuration marked "user" therefore reads the user location
// first and gives CopyFileA two different categories to copy between.
CCfgPath::CCfgPath(const char* path, const char* config_name)
    : node_(path, CategoryOf(path)), modify_mode_(kPathSystem), store_kind_(CurrentStoreKind()) {
  if (!config_name) return;
  if (auto element = CConfigOperater::GetInstance()->FindElementInfo(config_name)) {
    int mode = ModifyModeOf(*element);
    if (mode >= 0) modify_mode_ = mode;
  }
}

CCfgPath::CCfgPath(const char* config_name) : modify_mode_(kPathSystem), store_kind_(CurrentStoreKind()) {
  if (config_name) TakeElement(CConfigOperater::GetInstance()->FindElementInfo(config_name));
}

CCfgPath::CCfgPath(std::shared_ptr<tagElementInfo> element)
    : modify_mode_(kPathSystem), store_kind_(CurrentStoreKind()) {
  TakeElement(element);
}

CCfgPath::CCfgPath(const char* path, ePathCat modify_mode)
    : node_(path, CategoryOf(path)), modify_mode_(modify_mode), store_kind_(CurrentStoreKind()) {}

CCfgPath::CCfgPath(const sPathNode& node, ePathCat modify_mode)
    : node_(node), modify_mode_(modify_mode), store_kind_(CurrentStoreKind()) {}

CCfgPath::~CCfgPath() = default;

void CCfgPath::TakeElement(const std::shared_ptr<tagElementInfo>& element) {
  if (!element) return;
  node_.path = element->Get("path");
  int mode = ModifyModeOf(*element);
  // Category and modify mode are set to the same value, so CopyFileA returns false for an object
  // built this way. Without a usable "modifymode" both keep their earlier values.
  if (mode >= 0) node_.category = modify_mode_ = mode;
}

bool CCfgPath::GetPath(std::string& out, int category) {
  return CPathManager::GetInstance()->GetUnifiedFullPath(out, node_, category);
}

bool CCfgPath::GetPath(std::string& out) { return GetPath(out, modify_mode_); }

template <typename Step>
bool CCfgPath::EachCandidate(Step step) {
  if (modify_mode_ < 0) return false;
  for (int category = modify_mode_; category >= 0; --category) {
    std::string location;
    if (!GetPath(location, category)) continue;
    // A location that resolves but whose step fails also falls through, so a user copy that does
    // not load gives way to the system one.
    if (step(location)) return true;
  }
  return false;
}

template <typename Write>
bool CCfgPath::SaveSequence(Write write) {
  if (modify_mode_ < 0) return false;
  for (int category = modify_mode_; category >= 0; --category) {
    std::string location;
    if (!GetPath(location, category)) continue;
    if (store_kind_) {
      // The store branch uses no temporary file, so a failed write simply moves on to the next
      // category.
      if (write(location)) return true;
      continue;
    }
    // The folders must exist before the ".tmp" beside the target can be written.
    qor_base::FileHelper::CreateDirFile(location.c_str(), false);
    if (!write(location + ".tmp")) continue;
    // Once the ".tmp" is written this category is final: a failed replacement ends the save with
    // false instead of trying a lower one.
    return ReplaceFileA(location);
  }
  return false;
}

bool CCfgPath::OpenTinyXML(TiXmlDocument& doc, TiXmlEncoding encoding) {
  return EachCandidate([&](const std::string& location) {
    return store_kind_ ? qor_base::CQorXMLHlp::LoadFile(doc, location.c_str(), encoding)
                       : qor_base::LoadTinyXmlFile(doc, location.c_str(), encoding);
  });
}

bool CCfgPath::OpenXMLConfig(CXmlConfig& config) {
  return EachCandidate([&](const std::string& location) {
    if (!store_kind_) return config.LoadFile(location.c_str());
    if (!qor_base::CQorXMLHlp::OpenCFG(config, location.c_str())) return false;
    // Runs only after a successful load, so the location of a failed candidate is not recorded
    // here.
    config.SetLoadFilePath(location);
    return true;
  });
}

bool CCfgPath::OpenSSXML(qor_base::CXMLDOMDocument2& doc) {
  return EachCandidate([&](const std::string& location) {
    const com::_variant_t path(location.c_str());
    // Load gives nonzero for success, whereas save in SaveSSXML gives zero for it.
    return store_kind_ ? qor_base::CQorXMLHlp::Load(doc, path) : doc.Load(path) != 0;
  });
}

bool CCfgPath::SaveTinyXML(TiXmlDocument& doc) {
  return SaveSequence([&](const std::string& path) {
    return store_kind_ ? qor_base::CQorXMLHlp::SaveFile(doc, path.c_str())
                       : qor_base::SaveTinyXmlFile(doc, path.c_str());
  });
}

bool CCfgPath::SaveXMLConfig(CXmlConfig& config) {
  return SaveSequence([&](const std::string& path) {
    return store_kind_ ? qor_base::CQorXMLHlp::SaveCFG(config, path.c_str())
                       : config.SaveFile(path.c_str());
  });
}

bool CCfgPath::SaveSSXML(qor_base::CXMLDOMDocument2& doc) {
  return SaveSequence([&](const std::string& path) {
    // The try block sits inside the callable so that an exception counts as false and SaveSequence
    // can go on to the next category.
    try {
      const com::_variant_t target(path.c_str());
      if (store_kind_) return qor_base::CQorXMLHlp::Save(doc, target);
      return doc.GetP() && doc.GetP()->save(target) == 0;
    } catch (qor_base::CComException* e) {
      // The exception is thrown as a pointer, so the handler has to release it.
      e->Delete();
      return false;
    } catch (...) {
      return false;
    }
  });
}

bool CCfgPath::ReplaceFileA(std::string location) {
  const std::string backup = location + ".qorrnbak", temporary = location + ".tmp";
  // The user's file stays in place until one rename puts the flushed ".tmp"
  // over it: no moment leaves the location without a file.
  if (qor_platform::ReplaceFileSafely(location, temporary, backup)) {
    win::DeleteFile(backup);
    return true;
  }
  win::DeleteFile(temporary);
  return false;
}

bool CCfgPath::CopyFileA() {
  if (modify_mode_ == node_.category) return false;
  std::string from, to;
  if (!GetPath(from, node_.category) || !GetPath(to, modify_mode_)) return false;
  if (!store_kind_) return qor_base::FileHelper::CopyAFile(from.c_str(), to.c_str(), false);
  std::string bytes;
  // The target is written only if the read succeeded, so a failed read leaves it as it was.
  return qor_base::ReadStoreFile(from.c_str(), bytes) && qor_base::WriteStoreFile(to.c_str(), bytes);
}

bool CCfgPath::MakeTargetFolder() {
  std::string location;
  if (!GetPath(location)) return false;
  qor_base::FileHelper::CreateDirFile(location.c_str(), false);
  return true;
}

bool CCfgPath::FileExists(const std::string& location) const {
  if (store_kind_) return qor_base::StoreFileExists(location.c_str());
  const win::DWORD attributes = win::GetFileAttributes(location);
  return attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool CCfgPath::IsConfigExitByMode(std::string mode) {
  for (int category = modify_mode_; category >= 0; --category) {
    std::string folder;
    if (!CPathManager::GetInstance()->GetUnifiedRootPath(folder, category)) continue;
    // The root folder is joined without a separator and so must end with one: "C:\app\" with mode
    // "dark" and path "a.xml" gives "C:\app\dark\a.xml".
    if (FileExists(folder + mode + "\\" + node_.path)) return true;
  }
  return false;
}

bool CCfgPath::GetExistConfigPath(std::string& out) {
  return EachCandidate([&](const std::string& location) {
    if (!FileExists(location)) return false;
    // Written on a hit only; when no candidate exists the caller's text stays unchanged.
    out = location;
    return true;
  });
}
