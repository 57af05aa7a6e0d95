# Precompiled headers: the Windows and COM headers and the standard ones that
# nearly every unit parses cost MinGW g++ about 1.5 s of processor time per
# unit; parsed once per build instead, a unit loads them in about 0.3 s.
# Only a speed-up: every file still includes what it uses, and a build with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON (or another compiler) does without.
# A build through a compiler launcher (ccache) does without too: ccache keeps
# whole units already, and a unit that loads a precompiled header (a file
# that differs from one build folder to the next) would not be found again.
#
# One header set, compiled once in a target of its own; every C++ target
# reuses it (the compile options and definitions are the project's, the same
# for all). C sources (widl's) do without.

# Not <string>, nor GoogleTest (which includes it): GCC 12 then reports
# -Warray-bounds in the system's wmemcpy as if it were ours wherever a wide
# string is copied (the code it makes is the same).
set(REKEN_PCH_HEADERS
  <windows.h> <oleauto.h> <msxml2.h> <algorithm> <cstdint> <functional> <memory> <optional> <vector>)

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/pch_empty.cpp CONTENT "// The unit that carries the precompiled headers.\n")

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

# Gives every C++ target of the project the precompiled headers.
function(reken_precompile_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_LAUNCHER)
    return()
  endif()
  reken_cxx_targets(${CMAKE_SOURCE_DIR} targets)
  add_library(reken_pch OBJECT ${CMAKE_BINARY_DIR}/generated/pch_empty.cpp)
  set(headers)
  foreach(h ${REKEN_PCH_HEADERS})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(reken_pch PRIVATE ${headers})
  foreach(t ${targets})
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(sources)
      target_precompile_headers(${t} REUSE_FROM reken_pch)
    endif()
  endforeach()
endfunction()
