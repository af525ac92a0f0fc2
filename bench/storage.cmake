# URL coding of qor_base against libcurl's.
qor_benchmark(url SOURCES url_bench.cpp LINK qor_base curl)
