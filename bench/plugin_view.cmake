# The chart data source on the redraw path: a trend's derived values against
# one plain pass, and look-ups without case against a byte-wise std::map.
qor_benchmark(plugin_view SOURCES plugin_view_bench.cpp LINK qor_plugin_view_obj)
