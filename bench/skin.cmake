# The style manager's lookups against a hash map over the same names, and the
# ".mox" load against reading the same file. Linked with libqor_base.so,
# whose module folder QOR_MODULE_DIR gives.
qor_benchmark(skin SOURCES skin_bench.cpp LINK qor_skin qor_base qor_platform)
# Rich-text cells of a frame against ExtTextOut of the same texts untagged.
qor_benchmark(skin_draw SOURCES skin_draw_bench.cpp LINK qor_skin qor_base qor_platform)
