qor_fuzz_target(exprfront SOURCES exprfront_fuzz.cpp LINK exprfront_obj qor_platform)
