# What the packages hold beside the programs, and the .deb (CPack).
#   native:  the manual pages, completion scripts, copyright file and change
#            log of cartolux-cli, all written by the built program; `cpack`
#            in the build folder makes cartolux-cli_VERSION_ARCH.deb.
#   Windows: the licences and the README of the .zip and the installer
#            (tools/make-packages.sh puts them together).
set(CARTOLUX_MAINTAINER "Cartolux developers <${CARTOLUX_MAIL_ADDRESS}>")
set(CARTOLUX_PACKAGE_FILES "${PROJECT_BINARY_DIR}/packaging")
set(cartolux_cli11_licence "/usr/share/doc/libcli11-dev/copyright")
get_property(cartolux_leaflet_licence GLOBAL PROPERTY CARTOLUX_LEAFLET_LICENSE)
get_property(cartolux_cluster_licence GLOBAL PROPERTY CARTOLUX_MARKERCLUSTER_LICENSE)
set(cartolux_licence_parts "CLI11|the command-line parser of cartolux-cli|${cartolux_cli11_licence}")
if(cartolux_leaflet_licence)  # not in a build without the atlas
  list(PREPEND cartolux_licence_parts
       "Leaflet|the atlas viewer's map library, built into cartolux-cli|${cartolux_leaflet_licence}"
       "Leaflet.markercluster|the atlas viewer's marker groups, built into cartolux-cli|${cartolux_cluster_licence}")
endif()
set(version_file "${CARTOLUX_VERSION_DIR}/version.txt")

if(WIN32)
  # Both programs are linked statically, zlib included.
  list(APPEND cartolux_licence_parts
       "zlib|the compression library, linked into cartolux-cli.exe|/usr/share/doc/libz-mingw-w64-dev/copyright")
  set(licences "${CARTOLUX_PACKAGE_FILES}/LICENSES.txt")
  add_custom_command(
    OUTPUT "${licences}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${licences}" "-DVERSION_FILE=${version_file}"
            "-DPARTS=${cartolux_licence_parts}" -P "${PROJECT_SOURCE_DIR}/cmake/WriteLicences.cmake"
    DEPENDS "${version_file}" "${PROJECT_SOURCE_DIR}/cmake/WriteLicences.cmake"
    VERBATIM)
  add_custom_target(cartolux_package_files ALL DEPENDS "${licences}")
  add_dependencies(cartolux_package_files cartolux_version_files)
  return()
endif()

# The completion scripts are written without help2man; the manual pages need it.
find_program(CARTOLUX_HELP2MAN help2man)
if(NOT CARTOLUX_HELP2MAN)
  message(STATUS "help2man is missing: no manual pages (tools/setup-debian.sh installs it)")
  set(CARTOLUX_HELP2MAN "")
endif()
set(docs_stamp "${CARTOLUX_PACKAGE_FILES}/docs.stamp")
add_custom_command(
  OUTPUT "${docs_stamp}"
  COMMAND "${CMAKE_COMMAND}" "-DCLI=$<TARGET_FILE:cartolux-cli>" "-DHELP2MAN=${CARTOLUX_HELP2MAN}"
          "-DOUTPUT_DIR=${CARTOLUX_PACKAGE_FILES}" "-DVERSION_FILE=${version_file}"
          "-DMAINTAINER=${CARTOLUX_MAINTAINER}" -P "${PROJECT_SOURCE_DIR}/cmake/WriteCliDocs.cmake"
  COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${CARTOLUX_PACKAGE_FILES}/copyright"
          "-DVERSION_FILE=${version_file}" "-DPARTS=${cartolux_licence_parts}"
          -P "${PROJECT_SOURCE_DIR}/cmake/WriteLicences.cmake"
  COMMAND "${CMAKE_COMMAND}" -E touch "${docs_stamp}"
  DEPENDS cartolux-cli "${version_file}" "${PROJECT_SOURCE_DIR}/cmake/WriteCliDocs.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/WriteLicences.cmake"
  COMMENT "Manual pages, completion scripts and licences of cartolux-cli"
  VERBATIM)
add_custom_target(cartolux_package_files ALL DEPENDS "${docs_stamp}")

# OPTIONAL: a build of the program alone installs it alone.
include(GNUInstallDirs)
install(DIRECTORY "${CARTOLUX_PACKAGE_FILES}/man/" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        OPTIONAL FILES_MATCHING PATTERN "*.1.gz")
set(completion "${CARTOLUX_PACKAGE_FILES}/completion")
install(FILES "${completion}/cartolux-cli" OPTIONAL
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
install(FILES "${completion}/_cartolux-cli" OPTIONAL
        DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
install(FILES "${completion}/cartolux-cli.fish" OPTIONAL
        DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${CARTOLUX_PACKAGE_FILES}/copyright"
              "${CARTOLUX_PACKAGE_FILES}/changelog.gz" OPTIONAL
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/cartolux-cli")

# cpack installs from the build as it is: it builds nothing first (by default
# it would build every target, tests and benchmarks among them), so
# tools/make-packages.sh builds only what the package holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cartolux-cli)
set(CPACK_PACKAGE_VENDOR Cartolux)
set(CPACK_PACKAGE_CONTACT "${CARTOLUX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "render the maps of tile-based adventure-game quests")
set(CPACK_PACKAGE_DESCRIPTION
    "cartolux-cli reads an unencoded quest export (.qsu) in place and renders a
chosen block of screens of one map, with its overlay layers, dungeon doors
and items, into a BMP or PNG picture; it also writes one picture per DMap or
map, and an atlas: a zoomable web page of the whole quest.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY cartolux-cli)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CARTOLUX_WEB_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The version is read when cpack runs, from the build's version file, so
# that the package and the programs in it always agree.
set(CARTOLUX_VERSION_FILE "${version_file}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/CPackVersion.cmake.in"
               "${PROJECT_BINARY_DIR}/CPackVersion.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackVersion.cmake")
include(CPack)
