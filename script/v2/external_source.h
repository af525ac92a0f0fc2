// qor_script_v2::IExtenalSource, a host's source of script modules: the
// browser host's event targets serve the handler text they cut out of a
// layout. The engine asks the local script folder first, then each host
// source in the order it was added: Resolve(path, name) says whether the
// source has a module for a function or module name and gives its path;
// the engine then asks the same source for that path's text (GetSource).
//
// The slot order is part of the contract and never changes: destructor,
// GetSource, Resolve.
//
// Texts are GBK. GetSource's text is copied at once; it need only live until
// the source is called again. The engine calls a source from any thread that
// compiles or links a script, one call at a time per source registry, and
// never after the source was removed from the registry (removal waits for a
// call in flight). A source must not add or remove sources from its calls.
#pragma once

#include <string>

#include "qor_script_export.h"

namespace qor_script_v2 {

class QOR_SCRIPT_API IExtenalSource {
 public:
  // Slot 0.
  virtual ~IExtenalSource();
  // Slot 1: the text of the module at that path, or null when the source has
  // none.
  virtual const char* GetSource(const char* module_name) = 0;
  // Slot 2: true with path set when the source has a module of that name;
  // false, leaving path as it was, otherwise.
  virtual bool Resolve(std::string& path, const char* name) = 0;
};

}  // namespace qor_script_v2
