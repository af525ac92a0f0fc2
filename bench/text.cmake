find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
qor_benchmark(text SOURCES text_bench.cpp LINK qor_platform Freetype::Freetype Fontconfig::Fontconfig)
