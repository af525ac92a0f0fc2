# The configuration core: GetConfig against a bare TinyXML load, a cached
# GetSafeConfig against GetConfig, and rules against regular expressions
# built per call. Linked with libqor_base.so, whose module folder
# QOR_MODULE_DIR gives.
qor_benchmark(config SOURCES config_bench.cpp LINK qor_base qor_platform tinyxml)
