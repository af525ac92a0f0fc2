# The sample list's frames against its plain ExtTextOut calls, and a layout
# script against building the same tree in code.
qor_benchmark(skin_list SOURCES skin_list_bench.cpp ${CMAKE_SOURCE_DIR}/skin/demo/sample_view.cpp
              LINK qor_skin qor_core qor_base qor_platform)
