# The built-ins of libqor_formula.so, called through LuaJIT's FFI as generated
# code declares them, with blocks of every shape.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
qor_fuzz_target(formula_builtins SOURCES formula_builtins_fuzz.cpp LINK qor_formula PkgConfig::LUAJIT)
