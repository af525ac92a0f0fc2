qor_benchmark(po_parser SOURCES po_parser_bench.cpp LINK catalogc_core qor_platform)
