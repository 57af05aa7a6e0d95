# add_version_resource(<target> <description>)
# Gives an executable that has no .rc of its own the programs' icon and
# manifest and a version resource carrying the project's version: one line
# for a new program such as the batch runner.
function(add_version_resource target description)
  set(VR_NAME ${target})
  set(VR_DESCRIPTION ${description})
  set(VR_ICON ${PROJECT_SOURCE_DIR}/programs/Harness.ico)
  set(VR_MANIFEST ${PROJECT_SOURCE_DIR}/programs/Harness.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionResource.rc.in ${rc} @ONLY)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${VR_ICON} ${VR_MANIFEST})
  target_sources(${target} PRIVATE ${rc})
endfunction()
