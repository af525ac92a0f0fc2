# Time stamps and prices against the C library's text forms; checksums,
# digests and Base64 against zlib and OpenSSL.
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
qor_benchmark(values SOURCES values_text_bench.cpp LINK qor_base)
qor_benchmark(codecs SOURCES codecs_bench.cpp LINK qor_base OpenSSL::Crypto ZLIB::ZLIB)
