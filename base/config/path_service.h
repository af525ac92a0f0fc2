// Configuration folders: a root folder (the folder of libqor_base.so) and one
// folder under it per category, 0 the system folder "cfg\system\" and 1 the
// user folder "cfg\user\"; and the rules that place a configuration path in
// any category and find the category of a path.
//
// Texts are GBK; the service keeps "\" as separator and takes "/" as one
// too. A path is absolute when it holds a drive (":") or begins with a
// separator; folder and root comparisons ignore letter case.
#pragma once

#include <map>
#include <string>

#include "qor_base_export.h"

// A category of folder; any other int may be given a folder too.
enum ePathCat : int { kPathSystem = 0, kPathUser = 1 };

// One configuration path: a category (-1 when it lies in no known folder)
// and a path text, relative to the category's folder or absolute.
struct QOR_BASE_API sPathNode {
  sPathNode() : category(kPathSystem) {}
  // A null path is empty.
  sPathNode(const char* text, int path_category) : category(path_category), path(text ? text : "") {}

  int category;
  std::string path;
};

class QOR_BASE_API CPathService {
 public:
  // Empty changes nothing; else the root, "/" made "\", ending with "\".
  void SetRootPath(const std::string& folder);
  std::string GetRootPath() const { return root_; }
  // Empty changes nothing; else the category's folder, "/" made "\",
  // ending with "\" and without one leading "\".
  void SetUnifiedPath(int category, const std::string& folder);
  bool GetUnifiedPath(std::string& out, int category) const;
  // Root + the category's folder.
  bool GetUnifiedRootPath(std::string& out, int category) const;
  // An absolute path unchanged; else root + folder + path; empty when the
  // category has no folder.
  std::string MakeFullPath(std::string path, int category) const;
  // The node's full path in `category`: its own category as MakeFullPath
  // gives it; another one by moving an absolute path from the node's folder
  // to the category's, or placing a relative one under it. False (out left
  // alone) when a folder is missing or an absolute path lies elsewhere.
  bool GetUnifiedFullPath(std::string& out, const sPathNode& node, int category) const;
  // The first category (ascending) whose folder begins the path, after the
  // root is taken off an absolute one; -1 when none does.
  int GetPathCat(std::string path) const;

 private:
  std::map<int, std::string> folders_;
  std::string root_;
};
