# The XML DOM through its wrappers against libxml2 called directly.
qor_benchmark(xml SOURCES xml_bench.cpp LINK qor_base)
