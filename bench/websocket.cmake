# Websocket: messages through an npm ws echo server (sim/node_modules) from
# our client, from the ws client itself, and as kernel TCP packets.
find_program(QOR_NODE node REQUIRED)
qor_benchmark(websocket SOURCES websocket_bench.cpp LINK qor_base qor_platform)
target_compile_definitions(bench_websocket PRIVATE QOR_NODE="${QOR_NODE}" QOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
