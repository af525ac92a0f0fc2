# The formula engine in the calculation centre: a new bar to the posted MACD
# against the bare pass and the plain loops; a first run against a cached one.
qor_benchmark(formula_engine SOURCES formula_engine_bench.cpp
  LINK qor_script exprfront_obj qor_core PkgConfig::LUAJIT)
# The shipped MACD comes from the runtime tree's indicator store.
add_dependencies(bench_formula_engine runtime_config)
