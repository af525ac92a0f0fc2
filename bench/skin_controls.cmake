# Painting a tree of controls against replaying its logged drawing calls, and
# building a tree with auto-layout on against one layout at the end.
qor_benchmark(skin_controls SOURCES skin_controls_bench.cpp LINK qor_skin qor_core qor_base qor_platform)
