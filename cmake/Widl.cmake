# widl, the IDL compiler of mingw-w64-tools, for the bitness of this build.
# The IDL files it imports come with Wine's development files (libwine-dev),
# stdole2.tlb (for importlib) with Wine itself.
find_path(WIDL_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(STDOLE2_DIR stdole2.tlb
          PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/i386-linux-gnu/wine/i386-windows
                /usr/lib/wine/x86_64-windows /usr/lib/wine/i386-windows
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(WIDL_TARGET --win64)
else()
  set(WIDL_TARGET --win32)
endif()

# widl_compile(IDL <file> [TLB <out.tlb>] [HEADER <out.h>] [DEFINES <NAME>...])
# Adds the custom command that makes the type library and/or the C++ header.
function(widl_compile)
  cmake_parse_arguments(ARG "" "IDL;TLB;HEADER" "DEFINES" ${ARGN})
  set(outputs)
  set(options)
  set(stamp)
  if(ARG_TLB)
    list(APPEND outputs ${ARG_TLB})
    list(APPEND options -t -T ${ARG_TLB})
    # widl stamps the time it ran into a type library; a fixed one keeps the
    # binaries that embed it reproducible.
    set(stamp COMMAND perl ${PROJECT_SOURCE_DIR}/cmake/tlb-fixed-time.pl ${ARG_TLB})
  endif()
  if(ARG_HEADER)
    list(APPEND outputs ${ARG_HEADER})
    list(APPEND options -h -H ${ARG_HEADER})
  endif()
  foreach(define ${ARG_DEFINES})
    list(APPEND options -D${define})
  endforeach()
  get_filename_component(name ${ARG_IDL} NAME)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${WIDL} ${WIDL_TARGET} -I${WIDL_IDL_DIR} -L${STDOLE2_DIR} ${options} ${ARG_IDL}
    ${stamp}
    DEPENDS ${ARG_IDL} ${PROJECT_SOURCE_DIR}/cmake/tlb-fixed-time.pl
    COMMENT "widl ${name}"
    VERBATIM)
endfunction()
