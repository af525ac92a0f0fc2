# Compiler options shared by every target.

add_compile_options(-Wall -Wextra)
if(QOR_FUZZ)
  # Fuzzing checks memory safety; narrow literals stay UTF-8 there.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QOR_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QOR_FUZZING=1)
else()
  # Text inside the system is GBK: every narrow literal is compiled to it.
  add_compile_options(-fexec-charset=GBK)
endif()

if(QOR_SANITIZE)
  add_compile_options(-fsanitize=${QOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QOR_SANITIZE})
endif()

# Debug checks (platform/debug/check.h) are on in the sanitizer and Debug builds.
if(QOR_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(QOR_DCHECK_ON=1)
endif()

# Symbols are hidden unless a library's export macro says otherwise.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Libraries find each other beside themselves.
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
add_link_options(-Wl,--enable-new-dtags)

find_program(QOR_CCACHE ccache)
if(QOR_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${QOR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QOR_CCACHE})
endif()
