// The configuration core against what it costs at least or saves:
// - GetConfig of a 1 MB configuration against a bare TinyXML LoadFile of the
//   same file (the floor: the parse that GetConfig cannot avoid);
// - a cached GetSafeConfig against GetConfig of the same configuration,
//   which reads the file again (what the cache saves; no competitor);
// - GetCfgRule over a 200-rule file whose last rule holds, against the same
//   200 conditions as std::regex objects compiled once and matched in turn
//   until one holds: the matcher ours keeps compiled in its cached rule file,
//   called bare (a wrapper overhead check: what the query parsing, the rule
//   walk and the record cost around it).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/config/cfg_rules.h"
#include "base/config/config_manager.h"

namespace {

constexpr int kRules = 200;

// One folder for the run, removed at its end: the module folder, with
// cfg/system/config.xml, a 1 MB configuration and a rule folder.
struct RunFolder {
  RunFolder() {
    path = "/tmp/qor_bench_config_XXXXXX";
    if (!mkdtemp(&path[0])) abort();
    setenv("QOR_MODULE_DIR", (path + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (path + "/").c_str(), 1);
    if (std::system(("mkdir -p '" + path + "/cfg/system' '" + path + "/rules/cat'").c_str()) != 0)
      abort();
    std::ofstream(path + "/cfg/system/config.xml")
        << "<qor><CONFIG name=\"big\" path=\"big.xml\" filetype=\"xml\" modifymode=\"user\"/></qor>";
    std::ofstream big(path + "/cfg/system/big.xml");
    big << "<big>\n";
    for (int i = 0; big.tellp() < (1 << 20); ++i)
      big << "  <section name=\"s" << i << "\"><entry name=\"e\" type=\"INT\">" << i
          << "</entry><entry name=\"text\" type=\"STRING\">some settings text</entry></section>\n";
    big << "</big>\n";
    std::ofstream rules(path + "/rules/cat/r200.xml");
    rules << "<rules>";
    for (int i = 0; i < kRules; ++i)
      rules << "<rule id=\"r" << i << "\"><conditions><condition>" << Pattern(i)
            << "</condition></conditions><actions><action type=\"itemconfig\">" << i
            << "</action></actions></rule>";
    rules << "</rules>";
  }
  ~RunFolder() {
    if (std::system(("rm -rf '" + path + "'").c_str()) != 0) fprintf(stderr, "left %s\n", path.c_str());
  }
  static std::string Pattern(int i) { return "obj=SH6" + std::to_string(100 + i) + ".*"; }
  std::string path;
};

const RunFolder& Folder() {
  static const RunFolder folder;
  return folder;
}

void GetConfigQor(benchmark::State& state) {
  Folder();
  CConfigManager* manager = CConfigManager::GetInstance();
  for (auto _ : state) {
    CCfgHelp help;
    if (!manager->GetConfig("big", help)) state.SkipWithError("GetConfig failed");
    benchmark::DoNotOptimize(help.RootNode());
  }
}

void GetConfigTinyXml(benchmark::State& state) {
  const std::string file = Folder().path + "/cfg/system/big.xml";
  for (auto _ : state) {
    TiXmlDocument doc;
    if (!doc.LoadFile(file.c_str())) state.SkipWithError("LoadFile failed");
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetLabel("floor");
}

void SafeConfigQor(benchmark::State& state) {
  Folder();
  CConfigManager* manager = CConfigManager::GetInstance();
  CCfgHelp warm;
  manager->GetSafeConfig("big", warm);
  for (auto _ : state) {
    CCfgHelp help;
    if (!manager->GetSafeConfig("big", help)) state.SkipWithError("GetSafeConfig failed");
    benchmark::DoNotOptimize(help.GetConfig());
  }
}

void SafeConfigGetConfig(benchmark::State& state) {
  Folder();
  CConfigManager* manager = CConfigManager::GetInstance();
  for (auto _ : state) {
    CCfgHelp help;
    if (!manager->GetConfig("big", help)) state.SkipWithError("GetConfig failed");
    benchmark::DoNotOptimize(help.GetConfig());
  }
  state.SetLabel("uncached, no competitor");
}

void RuleMatchQor(benchmark::State& state) {
  static const int category = [] {
    if (qor_base::InitCfgRules(("folder=" + Folder().path + "/rules").c_str(), nullptr) != 0) abort();
    return qor_base::CreateCfgCategory("cat", nullptr);
  }();
  const std::string query = "obj=SH6" + std::to_string(100 + kRules - 1) + "000";
  for (auto _ : state) {
    qor_base::Rule rule;
    if (qor_base::GetCfgRule(category, "r200", query.c_str(), &rule) != 0) state.SkipWithError("no rule");
    benchmark::DoNotOptimize(rule.id.data());
  }
}

void RuleMatchStdRegex(benchmark::State& state) {
  std::vector<std::regex> patterns;
  for (int i = 0; i < kRules; ++i)
    patterns.emplace_back(RunFolder::Pattern(i).substr(4), std::regex::ECMAScript);
  const std::string text = "SH6" + std::to_string(100 + kRules - 1) + "000";
  for (auto _ : state) {
    int found = -1;
    for (int i = 0; i < kRules && found < 0; ++i)
      if (std::regex_match(text, patterns[static_cast<size_t>(i)])) found = i;
    if (found != kRules - 1) state.SkipWithError("no match");
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel("wrapper overhead check");
}

}  // namespace

BENCHMARK(GetConfigQor)->Name("GetConfig/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(GetConfigTinyXml)->Name("GetConfig/tinyxml_load")->Unit(benchmark::kMillisecond);
BENCHMARK(SafeConfigQor)->Name("SafeConfig/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK(SafeConfigGetConfig)->Name("SafeConfig/get_config")->Unit(benchmark::kMicrosecond);
BENCHMARK(RuleMatchQor)->Name("RuleMatch/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK(RuleMatchStdRegex)->Name("RuleMatch/std_regex_compiled")->Unit(benchmark::kMicrosecond);
