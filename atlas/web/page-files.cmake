# The atlas page's files, as the written atlas names them: its page and
# style, then its scripts in the order index.html loads them (after the map
# library and the atlas's own quest.js and generation.js). The CMake code
# that builds the page into the program includes this file, which sets
#   CARTOLUX_ATLAS_PAGE_FILES      the names below;
#   CARTOLUX_ATLAS_PAGE_SOURCES    "name|path" for each, the path where the
#                                  build reads it;
#   CARTOLUX_ATLAS_SCHEMA_VERSION  the version of quest.js's shape, read from
#                                  quest-schema.json, the one place it is
#                                  stated: the program writes it and the
#                                  page (schema-version.js, made here from
#                                  schema-version.js.in) reads no other.
set(CARTOLUX_ATLAS_PAGE_FILES
  index.html
  atlas.css
  schema-version.js
  text.js
  notices.js
  entries.js
  layers.js
  address.js
  view.js
  grid.js
  details.js
  groups.js
  items.js
  doors.js
  search.js
  readout.js
  minimap.js
  sheet.js
  controls.js
  swipe.js
  compare.js
  atlas.js
  reload.js)

file(READ "${CMAKE_CURRENT_LIST_DIR}/quest-schema.json" cartolux_atlas_schema)
string(JSON CARTOLUX_ATLAS_SCHEMA_VERSION GET "${cartolux_atlas_schema}" properties schemaVersion const)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/quest-schema.json"
                                                               "${CMAKE_CURRENT_LIST_FILE}")
set(cartolux_atlas_made "${CMAKE_CURRENT_BINARY_DIR}/atlas-web")
configure_file("${CMAKE_CURRENT_LIST_DIR}/schema-version.js.in" "${cartolux_atlas_made}/schema-version.js" @ONLY)

set(CARTOLUX_ATLAS_PAGE_SOURCES "")
foreach(name IN LISTS CARTOLUX_ATLAS_PAGE_FILES)
  if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/${name}")
    list(APPEND CARTOLUX_ATLAS_PAGE_SOURCES "${name}|${CMAKE_CURRENT_LIST_DIR}/${name}")
  else()
    list(APPEND CARTOLUX_ATLAS_PAGE_SOURCES "${name}|${cartolux_atlas_made}/${name}")
  endif()
endforeach()
