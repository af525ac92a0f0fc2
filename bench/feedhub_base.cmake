# feedhub's base tools: the text key against zlib's crc32 of the same bytes,
# and feedhub log lines against the logger's own formatted lines through the
# same file appender.
find_package(ZLIB REQUIRED)
qor_benchmark(feedhub_base SOURCES feedhub_base_bench.cpp LINK feedhub_obj qor_base qor_platform ZLIB::ZLIB)
