# Whole translations of formula text, over the stand-in runtime's catalogue.
set(QOR_EXPRFRONT_STANDIN ${CMAKE_SOURCE_DIR}/exprfront/driver/tests/standin_runtime)
qor_fuzz_target(exprfront_translate
  SOURCES exprfront_translate_fuzz.cpp
          ${QOR_EXPRFRONT_STANDIN}/memory_functions.cpp ${QOR_EXPRFRONT_STANDIN}/operator_functions.cpp
          ${QOR_EXPRFRONT_STANDIN}/window_functions.cpp ${QOR_EXPRFRONT_STANDIN}/catalogue.cpp
  LINK exprfront_obj qor_platform)
