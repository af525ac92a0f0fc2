# URL coding of qor_base against libcurl's.
qor_benchmark(url SOURCES url_bench.cpp LINK qor_base curl)
# The local file store's file objects against disk files and bare leveldb.
qor_benchmark(file_store SOURCES file_store_bench.cpp LINK qor_base qor_platform leveldb)
