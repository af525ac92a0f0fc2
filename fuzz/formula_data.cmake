# The formula runtime's data path: response tables from fuzzed buffers
# converted, stored and merged in the field cache, and read back.
qor_fuzz_target(formula_data SOURCES formula_data_fuzz.cpp LINK qor_formula_obj qor_base qor_platform)
