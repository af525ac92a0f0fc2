# The table type: buffers against memcpy and msgpack-c, creation, sort and group.
find_library(QOR_MSGPACKC NAMES msgpackc msgpack-c REQUIRED)
qor_benchmark(table_buffer SOURCES table_buffer_bench.cpp LINK qor_base ${QOR_MSGPACKC})
qor_benchmark(table_create SOURCES table_create_bench.cpp LINK qor_base)
qor_benchmark(table_query SOURCES table_query_bench.cpp LINK qor_base)
