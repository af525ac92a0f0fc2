# SPDY name/value blocks: our encoding and decoding per header set against
# zlib's deflate and inflate of the same block with the same dictionary.
qor_benchmark(spdy SOURCES spdy_bench.cpp LINK qor_platform_obj)
# SPDY stream round trips between our client and our server on loopback,
# against the same payloads as packets of the kernel's TCP sockets and a
# blocking-socket floor.
qor_benchmark(spdy_round_trip SOURCES spdy_round_trip_bench.cpp LINK qor_base qor_platform)
