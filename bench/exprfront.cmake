# Formulas translated per second, against LuaJIT's own loadstring of the text;
# translations against the runtime's catalogue.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
qor_benchmark(exprfront
  SOURCES exprfront_bench.cpp
  LINK qor_formula exprfront_obj qor_platform PkgConfig::LUAJIT)
# Hostile formulas at three sizes, with the growth of their cost.
qor_benchmark(exprfront_growth
  SOURCES exprfront_growth_bench.cpp
  LINK qor_formula exprfront_obj qor_platform)
# A per-bar formula against its whole-series twin, run by LuaJIT over bars
# handed in to the data center.
qor_benchmark(exprfront_per_bar
  SOURCES exprfront_per_bar_bench.cpp
  LINK qor_formula exprfront_formula_probe exprfront_obj qor_core qor_base qor_platform PkgConfig::LUAJIT)
target_include_directories(bench_exprfront_per_bar PRIVATE ${CMAKE_SOURCE_DIR}/exprfront/driver/tests)
set_target_properties(bench_exprfront_per_bar PROPERTIES BUILD_RPATH "${QOR_RUNTIME_DIR};${QOR_TEST_DIR}")
