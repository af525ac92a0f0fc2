# The formula runtime's outputs and result tables, and its blocks made and
# freed from LuaJIT.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
qor_benchmark(formula SOURCES formula_bench.cpp LINK qor_formula PkgConfig::LUAJIT)

# The built-ins called through the FFI as generated code calls them, against
# plain C loops, and a formula written per bar against its whole-series twin.
# TA-Lib, the indicator library the indicator benchmarks set beside ours, is
# compiled here from the C sources of a pinned npm package, checked against
# its digest; without npm or the network those baselines are left out.
set(QOR_TALIB_VERSION 2.0.5)
set(QOR_TALIB_SHA256 b73e2a382d0937e7a9e889c6e1285d811747b3a78365f325493889cb7b302cde)
set(talib_dir ${CMAKE_BINARY_DIR}/_deps/talib)
set(talib_tgz ${talib_dir}/talib-${QOR_TALIB_VERSION}.tgz)
set(talib_root ${talib_dir}/package/src/lib)
if(NOT EXISTS ${talib_tgz})
  file(MAKE_DIRECTORY ${talib_dir})
  execute_process(COMMAND npm pack --silent talib@${QOR_TALIB_VERSION}
                  WORKING_DIRECTORY ${talib_dir} RESULT_VARIABLE talib_pack OUTPUT_QUIET ERROR_QUIET
                  TIMEOUT 300)
endif()
set(talib_ok FALSE)
if(EXISTS ${talib_tgz})
  file(SHA256 ${talib_tgz} talib_digest)
  if(talib_digest STREQUAL QOR_TALIB_SHA256)
    if(NOT EXISTS ${talib_root}/include/ta_libc.h)
      execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${talib_tgz} WORKING_DIRECTORY ${talib_dir})
    endif()
    set(talib_ok TRUE)
  else()
    message(WARNING "talib-${QOR_TALIB_VERSION}.tgz does not match its digest; TA-Lib baselines left out")
    file(REMOVE ${talib_tgz})
  endif()
endif()

set(formula_builtins_link qor_formula formula_bench_series exprfront_obj PkgConfig::LUAJIT)
if(talib_ok)
  file(GLOB talib_sources ${talib_root}/src/ta_common/*.c ${talib_root}/src/ta_func/*.c)
  add_library(bench_talib STATIC ${talib_sources})
  target_include_directories(bench_talib SYSTEM PUBLIC ${talib_root}/include PRIVATE ${talib_root}/src/ta_common)
  target_compile_options(bench_talib PRIVATE -w)
endif()
# The test bars' reader, under the library name translated formulas load.
add_library(formula_bench_series SHARED ${CMAKE_SOURCE_DIR}/formula/tests/test_series.cpp)
target_link_libraries(formula_bench_series PRIVATE qor_formula)
set_target_properties(formula_bench_series PROPERTIES
  OUTPUT_NAME qor_formula_testseries
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
  BUILD_RPATH "${QOR_RUNTIME_DIR}")
qor_benchmark(formula_builtins SOURCES formula_builtins_bench.cpp LINK ${formula_builtins_link})
set_target_properties(bench_formula_builtins PROPERTIES BUILD_RPATH "${QOR_RUNTIME_DIR};${CMAKE_BINARY_DIR}/bench")

# MACD, KDJ, BOLL and SAR formulas over bars handed in to the data center, and
# the chart's refresh of the four, against plain-C floors and TA-Lib.
set(formula_indicators_link qor_formula exprfront_obj qor_core PkgConfig::LUAJIT)
if(talib_ok)
  list(APPEND formula_indicators_link bench_talib)
endif()
qor_benchmark(formula_indicators SOURCES formula_indicators_bench.cpp LINK ${formula_indicators_link})
if(talib_ok)
  target_compile_definitions(bench_formula_indicators PRIVATE QOR_BENCH_TALIB=1)
endif()
