# The network kernel: packet round trips through a kernel instance against a
# bare libevent client and plain blocking sockets; commands through the
# command executor against a queue on a mutex and a condition variable.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_LIBEVENT REQUIRED IMPORTED_TARGET libevent_core libevent_pthreads)
qor_benchmark(net_round_trip SOURCES net_round_trip_bench.cpp LINK qor_base qor_platform PkgConfig::BENCH_LIBEVENT)
qor_benchmark(cmd_executor SOURCES cmd_executor_bench.cpp LINK qor_base qor_platform)
