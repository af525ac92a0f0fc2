# The chart data source on the redraw path: a trend's derived values against
# one plain pass, and look-ups without case against a byte-wise std::map.
qor_benchmark(plugin_view SOURCES plugin_view_bench.cpp LINK qor_plugin_view_obj)
# The chart data manager's bar and minute-history parsers against a plain
# read of the same columns.
qor_benchmark(plugin_view_dataman SOURCES plugin_view_dataman_bench.cpp LINK qor_plugin_view_obj)
# The common data manager's assembly of an indicator from its unit's line
# against a plain copy of the line.
qor_benchmark(plugin_view_units SOURCES plugin_view_units_bench.cpp LINK qor_plugin_view_obj)
# The formula data manager: a first K-line answer of 10,000 bars to ten
# indicators' results in the data source, against the ten cached chunks run
# directly and a plain-C floor.
qor_benchmark(plugin_view_formula SOURCES plugin_view_formula_bench.cpp
  LINK qor_plugin_view_obj exprfront_obj PkgConfig::LUAJIT)
target_compile_definitions(bench_plugin_view_formula PRIVATE QOR_RUNTIME_DIR="${QOR_RUNTIME_DIR}")
add_dependencies(bench_plugin_view_formula runtime_config)
