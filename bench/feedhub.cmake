# feedhub's request machinery: a cache hit from the request to its callback
# on the callback window's thread, against a bare PostMessage round trip to
# the same window; answers through a proxy with its cache on, against the
# same test upstream answering its caller directly.
qor_benchmark(feedhub SOURCES feedhub_bench.cpp
              LINK feedhub_obj qor_base qor_platform)
target_include_directories(bench_feedhub PRIVATE ${CMAKE_SOURCE_DIR})
