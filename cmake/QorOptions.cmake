# Compiler options shared by every target.

add_compile_options(-Wall -Wextra)
if(QOR_FUZZ)
  # Fuzzing checks memory safety; narrow literals stay UTF-8 there.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QOR_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Undefined behaviour stops the target, as in the sanitizer builds.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QOR_FUZZING=1)
else()
  # Text inside the system is GBK: every narrow literal is compiled to it.
  add_compile_options(-fexec-charset=GBK)
endif()

if(QOR_SANITIZE)
  add_compile_options(-fsanitize=${QOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QOR_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND QOR_SANITIZE MATCHES "address")
    # GCC's may-be-uninitialised analysis misreads the code ASan instruments
    # (std::function inside <regex> warns in every user); the builds without
    # ASan keep the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# Coverage: counters in every object, written out when a program ends; counted
# atomically because the concurrency tests run code on many threads at once.
option(QOR_COVERAGE "Build with GCC's coverage counters" OFF)
if(QOR_COVERAGE)
  add_compile_options(--coverage -fprofile-update=atomic)
  add_link_options(--coverage)
endif()

# A warning in our own code fails the sanitizer builds, which every change
# passes through. Targets built from sources that are not ours are exempted
# with qor_third_party() (QorTargets.cmake).
if(QOR_SANITIZE)
  set(qor_werror_default ON)
else()
  set(qor_werror_default OFF)
endif()
option(QOR_WERROR "Warnings are errors in our own targets" ${qor_werror_default})
if(QOR_WERROR)
  add_compile_options(-Werror)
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
