# Runs the include check on the small tree in include_rules/ and expects it to
# fail with exactly the breaches listed in include_rules/expected.txt.
#   cmake -DCHECK=<check_includes.py> -DTREE=<include_rules/> -P include_rules_test.cmake
execute_process(
  COMMAND ${CHECK} --root ${TREE} --rules ${TREE}/rules.txt
  OUTPUT_VARIABLE out
  RESULT_VARIABLE rc)
file(READ ${TREE}/expected.txt expected)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "the include check passed a tree that breaks its rules (exit ${rc}):\n${out}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the include check reported:\n${out}\ninstead of:\n${expected}")
endif()
