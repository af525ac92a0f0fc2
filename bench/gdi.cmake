find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qor_benchmark(gdi SOURCES gdi_bench.cpp LINK qor_platform PkgConfig::PIXMAN)
