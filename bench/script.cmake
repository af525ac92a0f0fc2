# qor_script: the calculation centre's tasks against bare pool items; its
# compiled-code cache against a map behind a mutex.
qor_benchmark(script_center SOURCES script_center_bench.cpp LINK qor_script qor_core qor_base qor_platform)
# The second script language's runtime: a summing loop and a recursive fib
# against Lua 5.4 and LuaJIT's interpreter, both opened with dlopen.
qor_benchmark(script_v2 SOURCES script_v2_bench.cpp LINK qor_script_obj ${CMAKE_DL_LIBS})
# The second script language's centre entries: a cached file function run at
# once against Lua 5.4's lua_pcall, an asynchronous run against a bare pool
# item.
qor_benchmark(script_v2_centre SOURCES script_v2_centre_bench.cpp
  LINK qor_script qor_core qor_base qor_platform ${CMAKE_DL_LIBS})
# The first script language's runtime: the builder's shape of a summing for
# loop, by hand, against Lua 5.4 and LuaJIT's interpreter.
qor_benchmark(script_v1 SOURCES script_v1_bench.cpp LINK qor_script_obj ${CMAKE_DL_LIBS})
# The first script language's parser: a 10,000-statement script, clean and
# with errors, against LuaJIT's luaL_loadbuffer of the same script in Lua.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
qor_benchmark(script_v1_parse SOURCES script_v1_parse_bench.cpp LINK qor_script_obj PkgConfig::LUAJIT)
# The first script language through the centre: a summing for loop run by
# RunScriptSync_v1 against Lua 5.4 and LuaJIT's interpreter; a 20 KB compile
# on a cache miss against LuaJIT's luaL_loadbuffer, and on a cache hit.
qor_benchmark(script_v1_centre SOURCES script_v1_centre_bench.cpp
  LINK qor_script_obj PkgConfig::LUAJIT ${CMAKE_DL_LIBS})
