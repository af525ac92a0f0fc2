# The formula data path: appends into cached fields and their write-side hold
# time, against memcpy; reads beside a writer, against the readers alone; and
# the MACD and KDJ formulas over bars handed in to the data center, against
# TA-Lib (built by formula.cmake when its sources are at hand).
qor_benchmark(formula_cache SOURCES formula_cache_bench.cpp LINK qor_formula_obj)
set(formula_data_link qor_formula exprfront_obj qor_core PkgConfig::LUAJIT)
if(TARGET bench_talib)
  list(APPEND formula_data_link bench_talib)
endif()
qor_benchmark(formula_data SOURCES formula_data_bench.cpp LINK ${formula_data_link})
if(TARGET bench_talib)
  target_compile_definitions(bench_formula_data PRIVATE QOR_BENCH_TALIB=1)
endif()
