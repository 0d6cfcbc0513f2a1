# The one version of every build: the project version, with the commit that
# `git describe --always --dirty` names where the sources are a git checkout.
# Written at build time (so a new commit needs no new configure) into a header
# for the programs and a text file for the packages; each is rewritten only
# when its contents change, so an unchanged version rebuilds nothing.
set(CARTOLUX_VERSION_DIR "${PROJECT_BINARY_DIR}/version")
find_package(Git QUIET)
add_custom_target(cartolux_version_files
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DOUTPUT_DIR=${CARTOLUX_VERSION_DIR}"
          "-DGIT=${GIT_EXECUTABLE}" "-DVERSION=${PROJECT_VERSION}"
          -P "${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake"
  BYPRODUCTS "${CARTOLUX_VERSION_DIR}/CartoluxVersion.h" "${CARTOLUX_VERSION_DIR}/version.txt"
  COMMENT "Version of the build"
  VERBATIM)

add_library(cartolux_version INTERFACE)
target_include_directories(cartolux_version INTERFACE "${CARTOLUX_VERSION_DIR}")
add_dependencies(cartolux_version cartolux_version_files)
