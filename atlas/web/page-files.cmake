# The atlas page's own files, as the written atlas names them: its page and
# style, then its scripts in the order index.html loads them. The CMake code
# that builds the page into the program includes this file and reads the
# files from beside it.
set(CARTOLUX_ATLAS_PAGE_FILES
  index.html
  atlas.css
  compare.js
  atlas.js
  reload.js)
