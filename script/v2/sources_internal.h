// Where the second script language finds a module by name: the providers,
// asked in order.
//   1. The local script folder ("cfg\script\" of the runtime tree, the
//      folder of libqor_base.so). An absolute name (a leading "\" or "/",
//      or a drive ":") is a file as it stands; a relative name is a file
//      under the folder, and one that could leave it ("..", a root) is never
//      looked up there. A name is found when such a file exists.
//   2. The host sources (IExtenalSource) in the order they were added: the
//      first whose Resolve(path, name) is true and whose GetSource(path)
//      gives a text provides it.
// A source is added once (a second add is refused); removal waits for a
// call into it that is under way, so a removed source is never called
// again. Calls into sources hold the registry's lock, so they come one at a
// time (a source's text need only live until its next call).
//
// Threads: every member may be called from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "script/v2/external_source.h"

namespace qor_script_v2 {

struct FoundModule {
  bool is_file = false;
  std::string path;  // the file, or the path the host source resolved
  std::string text;  // a host source's text
};

class Sources {
 public:
  // A folder in GBK, either separator; a separator is added when missing.
  explicit Sources(std::string local_folder);
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  // The process-wide providers over "cfg\script\" beside libqor_base.so.
  static Sources& Shared();

  const std::string& local_folder() const { return folder_; }

  // False for null and for a source already added.
  bool Add(IExtenalSource* source);
  // False when it was not added.
  bool Remove(IExtenalSource* source);

  // True with *found filled when a provider has the name.
  bool Find(const std::string& name, FoundModule* found) const;
  // The file the local folder would give for the name, whether or not it
  // exists: an absolute name as it stands, a relative one under the folder;
  // empty for an empty name and one that could leave the folder.
  std::string FilePathFor(const std::string& name) const;

  // Whether the name is absolute, and whether a relative name stays inside
  // the folder it is taken under.
  static bool IsAbsoluteName(const std::string& name);
  static bool StaysInside(const std::string& name);

 private:
  const std::string folder_;
  mutable std::mutex mutex_;
  std::vector<IExtenalSource*> sources_;
};

}  // namespace qor_script_v2
