# Formulas translated per second, against LuaJIT's own loadstring of the text.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
set(QOR_EXPRFRONT_STANDIN ${CMAKE_SOURCE_DIR}/exprfront/driver/tests/standin_runtime)
qor_benchmark(exprfront
  SOURCES exprfront_bench.cpp
          ${QOR_EXPRFRONT_STANDIN}/memory_functions.cpp ${QOR_EXPRFRONT_STANDIN}/operator_functions.cpp
          ${QOR_EXPRFRONT_STANDIN}/window_functions.cpp ${QOR_EXPRFRONT_STANDIN}/catalogue.cpp
  LINK exprfront_obj qor_platform PkgConfig::LUAJIT)
# Hostile formulas at three sizes, with the growth of their cost.
qor_benchmark(exprfront_growth
  SOURCES exprfront_growth_bench.cpp
          ${QOR_EXPRFRONT_STANDIN}/memory_functions.cpp ${QOR_EXPRFRONT_STANDIN}/operator_functions.cpp
          ${QOR_EXPRFRONT_STANDIN}/window_functions.cpp ${QOR_EXPRFRONT_STANDIN}/catalogue.cpp
  LINK exprfront_obj qor_platform)
# A per-bar formula against its whole-series twin, run by LuaJIT.
qor_benchmark(exprfront_per_bar
  SOURCES exprfront_per_bar_bench.cpp
          ${QOR_EXPRFRONT_STANDIN}/memory_functions.cpp ${QOR_EXPRFRONT_STANDIN}/operator_functions.cpp
          ${QOR_EXPRFRONT_STANDIN}/window_functions.cpp ${QOR_EXPRFRONT_STANDIN}/catalogue.cpp
  LINK exprfront_obj qor_platform PkgConfig::LUAJIT)
target_include_directories(bench_exprfront_per_bar PRIVATE ${CMAKE_SOURCE_DIR}/exprfront/driver/tests)
set_target_properties(bench_exprfront_per_bar PROPERTIES ENABLE_EXPORTS ON)
