# qor_core: tables formatted into display text against snprintf of the same
# values; responses handed to a view against a bare callback.
qor_benchmark(core_format SOURCES core_format_bench.cpp LINK qor_core feedhub qor_base qor_platform)
