# qor_script: texts of the second script language, compiled and run.
qor_fuzz_target(script_v2 SOURCES script_v2_fuzz.cpp LINK qor_script_obj)
