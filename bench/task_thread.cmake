qor_benchmark(task_thread SOURCES task_thread_bench.cpp LINK qor_base qor_platform)
