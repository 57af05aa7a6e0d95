# Precompiled headers: the Windows, COM and standard headers that nearly every
# unit parses cost MinGW g++ about 1.5 s of processor time per unit (GoogleTest's
# another second); parsed once per build instead, a unit loads them in 0.3 s.
# Only a speed-up: every file still includes what it uses, and a build with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON (or another compiler) does without.
# A build through a compiler launcher (ccache) does without too: ccache keeps
# whole units already, and a unit that loads a precompiled header (a file
# that differs from one build folder to the next) would not be found again.
#
# One header set for the programs and libraries, one with GoogleTest for the
# tests; each is compiled once, in a target of its own, and every C++ target
# reuses it (the compile options and definitions are the project's, the same
# for all). C sources (widl's) do without.

# Not <string>: GCC 12 then reports -Warray-bounds in the system's wmemcpy as
# if it were ours wherever a wide string is copied (the code is the same).
set(REKEN_PCH_HEADERS
  <windows.h> <oleauto.h> <msxml2.h> <algorithm> <cstdint> <functional> <memory> <optional> <vector>)

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/pch_empty.cpp CONTENT "// The unit that carries a precompiled header.\n")

function(reken_pch_target name)
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/generated/pch_empty.cpp)
  set(headers)
  foreach(h ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# The C++ targets defined in DIR and below, googletest's own left out.
function(reken_cxx_targets dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(NOT sub MATCHES "/googletest")
      reken_cxx_targets(${sub} more)
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Gives every C++ target of the project one of the two header sets: the one
# with GoogleTest where the target links it (or the test support, which does).
function(reken_precompile_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_LAUNCHER)
    return()
  endif()
  reken_cxx_targets(${CMAKE_SOURCE_DIR} targets)
  reken_pch_target(reken_pch ${REKEN_PCH_HEADERS})
  if(TARGET gtest)
    reken_pch_target(reken_pch_tests ${REKEN_PCH_HEADERS} <gtest/gtest.h>)
    target_link_libraries(reken_pch_tests PRIVATE gtest)
  endif()
  foreach(t ${targets})
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT sources)
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    set(pch reken_pch)
    if(TARGET reken_pch_tests AND links MATCHES "(^|;)(gtest|gtest_main|testsupport)(;|$)")
      set(pch reken_pch_tests)
    endif()
    target_precompile_headers(${t} REUSE_FROM ${pch})
  endforeach()
endfunction()
