# The formula runtime's outputs and result tables, and its blocks made and
# freed from LuaJIT.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
qor_benchmark(formula SOURCES formula_bench.cpp LINK qor_formula PkgConfig::LUAJIT)
