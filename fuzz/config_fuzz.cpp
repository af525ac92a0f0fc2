// config.xml walks, rule files and condition texts of arbitrary bytes.
//
// The first byte chooses: even, the rest is config.xml, walked by a mode
// registry of its own and asked for its names, store kind and modes; odd,
// the rest is a condition text up to the first line feed and a rule file
// after it, queried with an object's data of every column type.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "base/config/cfg_rules.h"
#include "base/config/config_operater.h"
#include "base/table/table.h"
#include "fuzz/fuzz_scratch.h"

namespace {

// A registry of its own per input, so that nothing accumulates.
class Walker : public CConfigOperater {};

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string& f = FuzzScratchFolder();
    setenv("QOR_MODULE_DIR", (f + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (f + "/").c_str(), 1);
    for (const char* sub : {"/cfg", "/cfg/system", "/rules", "/rules/cat"})
      mkdir((f + sub).c_str(), 0700);
    return f;
  }();
  return folder;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFuzzFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void* ObjectData(const char* request) {
  if (!request) abort();
  table_t* t = table_create("name:s;code:8c;h:h;i:i;q:q;f:f;d:d;u:I;w:Q;time:T;b:b", 1, "object");
  table_set_str(t, 0, 0, "SH600000 ETF", 0);
  table_set_buff(t, 0, 1, "SH60", 4, 0);
  table_set_int(t, 0, 3, -5);
  table_set_double(t, 0, 6, 2.5);
  return t;
}

void WalkConfig(const std::string& text) {
  WriteText(Folder() + "/cfg/system/config.xml", text);
  Walker walker;
  if (!walker.Load()) return;
  walker.GetFileSystemType();
  for (const char* name : {"a", "a\\b", "categoryconfig\\config", "system\\config"}) {
    auto info = walker.FindElementInfo(name);
    if (info) info->Get("path");
  }
  walker.SwitchConfig("night");
  walker.SwitchConfig(".");
}

void QueryRules(const std::string& input) {
  static bool ready = [] {
    const std::string targets =
        "<targets><target name=\"t\" service=\"s=1\" where_field=\"obj;name\"/></targets>";
    WriteText(Folder() + "/rules/rule_targets.xml", targets);
    return qor_base::InitCfgRules(("folder=" + Folder() + "/rules").c_str(), ObjectData) == 0;
  }();
  if (!ready) abort();
  static const int category = qor_base::CreateCfgCategory("cat", nullptr);
  // Two names in turn, so that every input is read and parsed again.
  static bool flip = false;
  flip = !flip;
  const char* file = flip ? "a" : "b";
  const size_t cut = input.find('\n');
  const std::string conditions = input.substr(0, cut);
  WriteText(Folder() + "/rules/cat/" + file + ".xml",
            cut == std::string::npos ? "" : input.substr(cut + 1));
  qor_base::Rule rule;
  int result = qor_base::GetCfgRule(category, file, conditions.c_str(), &rule);
  if (result != 0 && result != -1 && result != -2) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    WalkConfig(rest);
  } else {
    QueryRules(rest);
  }
  return 0;
}
