# The statistics and regression built-ins called through the FFI as generated
# code calls them, against plain C loops of the same sums.
qor_benchmark(formula_families SOURCES formula_families_bench.cpp LINK qor_formula exprfront_obj
              PkgConfig::LUAJIT)

# SAR and ZIG over 10,000 and 100,000 cached bars, called as generated code
# calls them, against TA-Lib's TA_SAR, a linear zigzag pass and the bare copy
# of the bars.
set(formula_swing_link qor_formula)
if(TARGET bench_talib)
  list(APPEND formula_swing_link bench_talib)
endif()
qor_benchmark(formula_swing SOURCES formula_swing_bench.cpp LINK ${formula_swing_link})
if(TARGET bench_talib)
  target_compile_definitions(bench_formula_swing PRIVATE QOR_BENCH_TALIB=1)
endif()
