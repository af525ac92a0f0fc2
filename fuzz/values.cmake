qor_fuzz_target(value_text SOURCES value_text_fuzz.cpp LINK qor_base_obj)
