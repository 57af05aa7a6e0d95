# nlohmann/json, header only, from Debian's nlohmann-json3-dev (scripts/setup.sh
# installs it). The cross compilers do not search the host's /usr/include, and
# should not: only its own folder is put on the path, through a link in the
# build folder, for the targets that link nlohmann_json.
find_path(NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found: scripts/setup.sh installs nlohmann-json3-dev")
endif()
set(NLOHMANN_JSON_LINKED ${CMAKE_BINARY_DIR}/thirdparty)
file(MAKE_DIRECTORY ${NLOHMANN_JSON_LINKED})
file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE}/nlohmann ${NLOHMANN_JSON_LINKED}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${NLOHMANN_JSON_LINKED})
