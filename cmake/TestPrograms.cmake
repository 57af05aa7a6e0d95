# The list of test programs that a run outside ctest takes (the 32-bit run in
# the emulated machine), written by the build so that a new test program is
# never left out: build/<arch>/test-programs.tsv, one line per program:
#   name <TAB> folder in the build <TAB> GoogleTest filter <TAB> what the filter leaves to x86_64
# In the order of REKEN_TESTS_FIRST, then as they were added.

# reken_test_program(NAME FOLDER [FILTER TEXT]): one line of the list.
function(reken_test_program name folder)
  set(filter "-")
  set(text "-")
  if(ARGC GREATER 2)
    set(filter "${ARGV2}")
    set(text "${ARGV3}")
  endif()
  set_property(GLOBAL APPEND PROPERTY REKEN_TEST_PROGRAMS "${name}\t${folder}\t${filter}\t${text}")
endfunction()

# Writes the list; call once, after every test program is known.
function(reken_write_test_programs)
  get_property(lines GLOBAL PROPERTY REKEN_TEST_PROGRAMS)
  set(first)
  set(rest)
  foreach(name ${REKEN_TESTS_FIRST})
    foreach(line ${lines})
      if(line MATCHES "^${name}\t")
        list(APPEND first "${line}")
      endif()
    endforeach()
  endforeach()
  foreach(line ${lines})
    string(REGEX MATCH "^[^\t]+" name "${line}")
    if(NOT name IN_LIST REKEN_TESTS_FIRST)
      list(APPEND rest "${line}")
    endif()
  endforeach()
  set(all ${first} ${rest})
  list(JOIN all "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.tsv CONTENT "${text}\n" @ONLY)
endfunction()
