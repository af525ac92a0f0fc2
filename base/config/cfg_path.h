// CCfgPath: where one configuration file lives and how it is read and saved.
// It holds a path node (base/config/path_service.h), a modify mode (the
// highest category read, the first one written) and whether configuration
// files are plain files or live in the local file store (config.xml's
// "filesystem" is "leveldb", base/config/config_operater.h).
//
// The candidates are the locations of the node in the categories from the
// modify mode down to 0 (a category without a location is skipped): opening
// takes the first that loads, so the user's copy wins over the shipped one;
// saving writes the first that can be written. On plain files a save
// writes location + ".tmp" and flushes it to the disk, keeps the previous
// file as location + ".qorrnbak" (a hard link or a copy: the previous file
// stays in place), renames the ".tmp" over the location in one step and
// deletes the backup (platform/file/safe_replace.h); when the rename fails
// the ".tmp" and the backup are deleted, so the location holds the new or
// the previous content at every moment, a crash included. A true save is on
// the disk. A ".tmp" that cannot be written sends the save on to the next
// candidate. In the store the XML helpers
// (base/xml/qor_xml_hlp.h) save in one step. A negative modify mode fails
// every open and save at once.
//
// Objects are short-lived values; two saves of one file at once would share
// the ".tmp" and ".qorrnbak" names, so one file is saved from one thread at
// a time. Nothing here logs or throws, but OpenSSXML lets a CComException
// of the DOM pass.
#pragma once

#include <tinyxml.h>

#include <memory>
#include <string>

#include "base/config/element_info.h"
#include "base/config/path_service.h"
#include "base/config/xml_config.h"
#include "base/xml/dom_document.h"
#include "qor_base_export.h"

class QOR_BASE_API CCfgPath {
 public:
  // The node is the path in its own category (GetPathCat); the modify mode
  // is that of the named configuration ("modifymode" "system" or "user"), else 0.
  CCfgPath(const char* path, const char* config_name);
  // The named configuration's "path" and "modifymode" (category and modify
  // mode); an undeclared name gives category 0 and an empty path.
  explicit CCfgPath(const char* config_name);
  explicit CCfgPath(std::shared_ptr<tagElementInfo> element);
  CCfgPath(const char* path, ePathCat modify_mode);
  CCfgPath(const sPathNode& node, ePathCat modify_mode);
  CCfgPath(const CCfgPath& other) = default;
  CCfgPath& operator=(const CCfgPath& other) = default;
  ~CCfgPath();

  // The node's location in `category`, or at the modify mode.
  bool GetPath(std::string& out, int category);
  bool GetPath(std::string& out);

  bool OpenTinyXML(TiXmlDocument& doc, TiXmlEncoding encoding);
  // The document's file path becomes the location it was read from.
  bool OpenXMLConfig(CXmlConfig& config);
  // Loaded when the DOM's success flag is set.
  bool OpenSSXML(qor_base::CXMLDOMDocument2& doc);
  bool SaveTinyXML(TiXmlDocument& doc);
  bool SaveXMLConfig(CXmlConfig& config);
  // A DOM error while a candidate is saved is that candidate's failure.
  bool SaveSSXML(qor_base::CXMLDOMDocument2& doc);

  // Copies the file in the node's category to the modify-mode location
  // (folders made, an existing target overwritten); false when the two
  // categories are one or a location cannot be formed.
  bool CopyFileA();
  // Makes the folders of the modify-mode location.
  bool MakeTargetFolder();
  // Whether some candidate folder holds the file at mode + "\" + path.
  bool IsConfigExitByMode(std::string mode);
  // The first candidate location that names an existing file.
  bool GetExistConfigPath(std::string& out);

  const sPathNode& Node() const { return node_; }
  int ModifyMode() const { return modify_mode_; }
  // 0 plain files, 1 the local file store.
  int StoreKind() const { return store_kind_; }

 protected:
  // The replacement of a location by its ".tmp", with the backup.
  bool ReplaceFileA(std::string location);

 private:
  // The element's "path" and, when "modifymode" names one, its category.
  void TakeElement(const std::shared_ptr<tagElementInfo>& element);
  // Whether a file (not a folder) exists at the location, on the disk or in the store.
  bool FileExists(const std::string& location) const;
  // Runs `step` on each candidate location until one gives true.
  template <typename Step>
  bool EachCandidate(Step step);
  // The save sequence; `write` writes the document to the path it is given.
  template <typename Write>
  bool SaveSequence(Write write);

  sPathNode node_;
  int modify_mode_;
  int store_kind_;
};
