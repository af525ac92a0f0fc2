# Library and program targets.
#
#   qor_library(<name> SOURCES <files...> [LINK <targets...>] [PRIVATE_LINK <targets...>])
#
# makes <name>_obj, an OBJECT library that tests link to reach internals, and
# lib<name>.so in the runtime tree built from those objects. The export macro
# <NAME>_API comes from the generated header "<name>_export.h".
#
#   qor_program(<name> SOURCES <files...> [LINK <targets...>])
#
# makes a program in the runtime tree.
#
#   qor_third_party(<targets...>)
#
# marks targets built from sources that are not ours (a library's C sources
# compiled in the build folder): -Werror stays on our own code, their warnings
# are shown but never fail the build.

set(QOR_EXPORT_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)

function(qor_export_header name)
  string(TOUPPER ${name} upper)
  set(QOR_EXPORT_MACRO ${upper}_API)
  set(QOR_EXPORT_NAME ${name})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/export.h.in
                 ${QOR_EXPORT_INCLUDE_DIR}/${name}_export.h @ONLY)
endfunction()

function(qor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  qor_export_header(${name})
  add_library(${name}_obj OBJECT ${ARG_SOURCES})
  target_include_directories(${name}_obj PUBLIC ${CMAKE_SOURCE_DIR} ${QOR_EXPORT_INCLUDE_DIR})
  target_link_libraries(${name}_obj PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  add_library(${name} SHARED)
  target_link_libraries(${name} PUBLIC ${name}_obj ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  # lib<name>.so without a version suffix: ffi.load() and dlopen() find it by that name.
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${QOR_RUNTIME_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# Adds sources to a library declared elsewhere, so that each folder lists its own files.
function(qor_library_sources name)
  target_sources(${name}_obj PRIVATE ${ARGN})
endfunction()

function(qor_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${QOR_RUNTIME_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

function(qor_third_party)
  foreach(target ${ARGN})
    # After the directory's -Werror on the command line, so it wins.
    target_compile_options(${target} PRIVATE -Wno-error)
  endforeach()
endfunction()

# Refuses any compiled target built without GBK narrow literals.
function(qor_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qor_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qor_check_exec_charset)
  if(QOR_FUZZ)
    return()
  endif()
  qor_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(opts ${t} COMPILE_OPTIONS)
      if(NOT opts OR NOT "-fexec-charset=GBK" IN_LIST opts)
        message(FATAL_ERROR "target ${t} is compiled without -fexec-charset=GBK")
      endif()
    endif()
  endforeach()
endfunction()
