qor_benchmark(code_page SOURCES code_page_bench.cpp LINK qor_platform)
