# qor_core: commands to the UI thread against plain posted messages; pool
# items against a bare completion port.
qor_benchmark(core_commands SOURCES core_commands_bench.cpp LINK qor_core qor_base qor_platform)
qor_benchmark(core_pool SOURCES core_pool_bench.cpp LINK qor_core qor_base qor_platform)
