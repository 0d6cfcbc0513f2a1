# Header-only libraries (CLI11, stb) are reached through a folder of their own
# that holds only a link to each library's folder, so that a cross build never
# sees the host's /usr/include.
set(CARTOLUX_HEADER_ONLY_DIR "${CMAKE_BINARY_DIR}/header-only")
file(MAKE_DIRECTORY "${CARTOLUX_HEADER_ONLY_DIR}")
foreach(lib CLI stb)
  if(EXISTS "/usr/include/${lib}" AND NOT EXISTS "${CARTOLUX_HEADER_ONLY_DIR}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${CARTOLUX_HEADER_ONLY_DIR}/${lib}" SYMBOLIC)
  endif()
endforeach()
add_library(cartolux_header_only INTERFACE)
target_include_directories(cartolux_header_only SYSTEM INTERFACE "${CARTOLUX_HEADER_ONLY_DIR}")
