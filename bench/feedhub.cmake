# feedhub's request machinery: a cache hit from the request to its callback
# on the callback window's thread, against a bare PostMessage round trip to
# the same window; answers through a proxy with its cache on, against the
# same test upstream answering its caller directly.
qor_benchmark(feedhub SOURCES feedhub_bench.cpp
              LINK feedhub_obj qor_base qor_platform)
target_include_directories(bench_feedhub PRIVATE ${CMAKE_SOURCE_DIR})
# feedhub end to end against the quote-server simulator (node, TCP on
# loopback): request round trips against a bare libevent client sending the
# same packets, responses per second through one root proxy against the
# kernel's own framing reading the same packet stream, and cache hits
# against the round trip they save.
find_program(QOR_NODE node REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_FEEDHUB_LIBEVENT REQUIRED IMPORTED_TARGET libevent_core libevent_pthreads)
qor_benchmark(feedhub_root SOURCES feedhub_root_bench.cpp
              LINK feedhub qor_base qor_platform PkgConfig::BENCH_FEEDHUB_LIBEVENT)
target_include_directories(bench_feedhub_root PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_feedhub_root PRIVATE QOR_NODE="${QOR_NODE}" QOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# A 1 MB websocket answer compressed about 100:1 through the websocket
# client's decoding, against one zlib inflate into a buffer of known size.
find_package(ZLIB REQUIRED)
qor_benchmark(feedhub_wire SOURCES feedhub_wire_bench.cpp LINK feedhub_obj qor_base qor_platform ZLIB::ZLIB)
target_include_directories(bench_feedhub_wire PRIVATE ${CMAKE_SOURCE_DIR})
# Answers per second through one root proxy from a C++ peer on loopback that
# streams an answer captured from the simulator as fast as loopback takes it,
# against the kernel's framing alone receiving the same stream.
qor_benchmark(feedhub_stream SOURCES feedhub_stream_bench.cpp LINK feedhub qor_base qor_platform)
target_include_directories(bench_feedhub_stream PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_feedhub_stream PRIVATE QOR_NODE="${QOR_NODE}" QOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
