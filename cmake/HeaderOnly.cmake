# Header-only libraries (CLI11, stb, nlohmann) are reached through a folder of
# their own that holds only a link to each library's folder, so that a cross
# build never sees the host's /usr/include.
set(CARTOLUX_HEADER_ONLY_DIR "${CMAKE_BINARY_DIR}/header-only")
file(MAKE_DIRECTORY "${CARTOLUX_HEADER_ONLY_DIR}")
foreach(lib CLI stb nlohmann)
  if(EXISTS "/usr/include/${lib}" AND NOT EXISTS "${CARTOLUX_HEADER_ONLY_DIR}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${CARTOLUX_HEADER_ONLY_DIR}/${lib}" SYMBOLIC)
  endif()
endforeach()
add_library(cartolux_header_only INTERFACE)
target_include_directories(cartolux_header_only SYSTEM INTERFACE "${CARTOLUX_HEADER_ONLY_DIR}")

# cartolux_json: the JSON library (Debian's nlohmann-json3-dev). A native build
# finds its package; a cross build, whose search is kept to the target's root,
# takes the same headers through the folder above.
add_library(cartolux_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS "${CARTOLUX_HEADER_ONLY_DIR}/nlohmann/json.hpp")
    message(FATAL_ERROR "/usr/include/nlohmann/json.hpp is missing: install nlohmann-json3-dev "
                        "(tools/setup-debian.sh demo)")
  endif()
  target_link_libraries(cartolux_json INTERFACE cartolux_header_only)
else()
  find_package(nlohmann_json 3 QUIET)
  if(NOT nlohmann_json_FOUND)
    message(FATAL_ERROR "The JSON library nlohmann_json (3.x) is missing: install "
                        "nlohmann-json3-dev (tools/setup-debian.sh demo), or give its folder "
                        "in -Dnlohmann_json_DIR=")
  endif()
  target_link_libraries(cartolux_json INTERFACE nlohmann_json::nlohmann_json)
endif()
