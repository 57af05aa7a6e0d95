# What a release zip ships from this build. scripts/package.sh builds the
# target `shipped` and reads shipped.txt: the version, then one binary a line.
# The batch runner joins by itself once its target exists.
set(SHIPPED_PROGRAMS TestQelReken TestDovReken TestZepReken RekenBatch)
set(SHIPPED_ENGINES QelReken DovReken ZepReken)
set(shipped_targets)
set(shipped_list "version ${PROJECT_VERSION}\n")
foreach(kind program engine)
  string(TOUPPER ${kind} KIND)
  foreach(t ${SHIPPED_${KIND}S})
    if(TARGET ${t})
      list(APPEND shipped_targets ${t})
      string(APPEND shipped_list "${kind} $<TARGET_FILE:${t}>\n")
    endif()
  endforeach()
endforeach()
add_custom_target(shipped DEPENDS ${shipped_targets})
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped.txt CONTENT "${shipped_list}")
