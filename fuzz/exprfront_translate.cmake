# Whole translations of formula text, over the runtime's catalogue.
qor_fuzz_target(exprfront_translate
  SOURCES exprfront_translate_fuzz.cpp
  LINK qor_formula exprfront_obj qor_platform)
