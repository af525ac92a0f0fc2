# The formula data path: appends into cached fields and their write-side hold
# time, against memcpy; reads beside a writer, against the readers alone.
qor_benchmark(formula_cache SOURCES formula_cache_bench.cpp LINK qor_formula_obj)
qor_benchmark(formula_data SOURCES formula_data_bench.cpp LINK qor_formula qor_core)
# 40,000 bars handed in as a flat chart table against the same bars nested.
qor_benchmark(formula_store SOURCES formula_store_bench.cpp LINK qor_formula qor_core)
