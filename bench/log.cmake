find_package(spdlog REQUIRED)
qor_benchmark(log SOURCES log_bench.cpp log_bench_spdlog.cpp LINK qor_base qor_platform spdlog::spdlog)
# fmt's headers do not compile with GBK narrow literals; this file has no text of ours.
set_source_files_properties(log_bench_spdlog.cpp PROPERTIES COMPILE_OPTIONS -fexec-charset=UTF-8)
