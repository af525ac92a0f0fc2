# Configures the project beside this file with QOR_WERROR and builds its two
# targets: the third-party one must build, ours must fail on its warning.
#   cmake -DSOURCE=<dir> -DBINARY=<dir> -DQOR_CMAKE_DIR=<dir> -P check.cmake
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DQOR_WERROR=ON
          -DQOR_CMAKE_DIR=${QOR_CMAKE_DIR}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the -Werror project failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target theirs
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a third-party target failed on a warning:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target ours
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0 OR NOT out MATCHES "-Werror=unused-variable")
  message(FATAL_ERROR "our target built in spite of its warning:\n${out}")
endif()
message(STATUS "warnings fail our targets only")
