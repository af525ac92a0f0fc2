// qor_script_v1::Compiler, one compile of the first script language through
// the calculation centre's compiled-code cache.
//
// Keys: "B:" and the text, "F:" and the path; with argument names, a zero
// byte and each name (GBK) after a zero byte follow, since the Code's slots
// are computed from the names. A cached entry is taken only when it is of
// kind 1 and, for a file, not stale (a stale one is removed); its reference
// is taken under the cache lock. A hit sends "No change". A compile that
// fails (syntax, semantics, a missing file) is not cached. The client gets
// CompileBegin (the path, or null for a text), the messages, CompileEnd.
//
// The returned entry carries one reference for the caller. Any thread; a
// Compiler serves one call.
#pragma once

#include <string>
#include <vector>

#include "script/calc/rcode_cache.h"
#include "script/v1/code/code.h"
#include "script/v1/syntax/source_code.h"

namespace qor_script {
class IClient;
class IIndicatorFactory;
}  // namespace qor_script

namespace qor_script_v1 {

class Compiler {
 public:
  Compiler(const std::vector<std::u16string>& argument_names, qor_calculate::IRCodeCache* cache,
           qor_script::IIndicatorFactory* factory, qor_script::IClient* client, unsigned task_id)
      : argument_names_(argument_names),
        cache_(cache),
        factory_(factory),
        client_(client),
        task_id_(task_id) {}

  qor_calculate::IRCode* CompileBuffer(const char* text);
  qor_calculate::IRCode* CompileFile(const char* path);
  // A new Code, or null after the errors were reported.
  Code* Compile(SourceCode& source);

 private:
  std::string Key(const char* prefix, const char* source) const;
  qor_calculate::IRCode* Cached(const std::string& key);
  qor_calculate::IRCode* Store(const std::string& key, Code* code, const char* path, uint64_t last_write);

  const std::vector<std::u16string>& argument_names_;
  qor_calculate::IRCodeCache* cache_;
  qor_script::IIndicatorFactory* factory_;
  qor_script::IClient* client_;
  unsigned task_id_;
};

}  // namespace qor_script_v1
