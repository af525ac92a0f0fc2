# qor_script: the calculation centre's tasks against bare pool items; its
# compiled-code cache against a map behind a mutex.
qor_benchmark(script_center SOURCES script_center_bench.cpp LINK qor_script qor_core qor_base qor_platform)
