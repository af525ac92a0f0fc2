# qor_script: texts of the first script language through its lexer, parser
# and whole compile.
qor_fuzz_target(script_v1_syntax SOURCES script_v1_syntax_fuzz.cpp LINK qor_script_obj)
