# SPDY name/value blocks: our encoding and decoding per header set against
# zlib's deflate and inflate of the same block with the same dictionary.
qor_benchmark(spdy SOURCES spdy_bench.cpp LINK qor_platform_obj)
