// Every formula of the translation corpus that translates gives a script
// LuaJIT loads and runs.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>

#include "bar_series.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

TEST(CorpusLoad, AcceptedFormulasLoadInLuaJit) {
  int accepted = 0;
  // The translation corpus and the scanner's, whose texts may translate too.
  for (const char* corpus : {"exprfront_translate", "exprfront"}) {
    const std::string folder = QOR_SOURCE_DIR "/fuzz/corpus/" + std::string(corpus);
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      std::ifstream file(folder + "/" + name, std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      Translation t = Translate(text.str(), {"N", "M"});
      if (!t.ok) continue;
      ++accepted;
      lua_State* state = luaL_newstate();
      int status = luaL_loadbuffer(state, t.script.data(), t.script.size(), name.c_str());
      EXPECT_EQ(status, 0) << name << ": " << lua_tostring(state, -1) << "\n" << t.script;
      lua_close(state);
      // And runs over the real runtime without a Lua error.
      BarRun env = MakeBars(120);
      EXPECT_EQ(RunScript(t, env, {{"N", 5}, {"M", 3}}), "") << name << "\n" << t.script;
    }
    closedir(dir);
  }
  EXPECT_GE(accepted, 4);
}

}  // namespace
}  // namespace exprfront_test
