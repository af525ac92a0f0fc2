# The ETF purchase unit's line after an answer against a plain loop that adds
# the same increments into a minute grid.
qor_benchmark(etf_units SOURCES etf_units_bench.cpp LINK qor_plugin_view_obj)
