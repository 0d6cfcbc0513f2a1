# cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DGIT=... -DVERSION=1.2.3 -P WriteVersion.cmake
# Writes CartoluxVersion.h and version.txt: VERSION, or VERSION+COMMIT where
# the sources are a git checkout (the commit's '-' made '.', so that the text
# is a valid Debian version too: 1.0.0+d815b36.dirty).
set(commit "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty
                  OUTPUT_VARIABLE described RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    string(REPLACE "-" "." commit "${described}")
  endif()
endif()
set(full "${VERSION}")
if(commit)
  set(full "${VERSION}+${commit}")
endif()
string(REPLACE "." ";" parts "${VERSION}")
list(APPEND parts 0 0 0)
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)

set(header "#pragma once

// Written by the build (cmake/WriteVersion.cmake).
#define CARTOLUX_VERSION \"${VERSION}\"
#define CARTOLUX_COMMIT \"${commit}\"
#define CARTOLUX_VERSION_FULL \"${full}\"
#define CARTOLUX_VERSION_MAJOR ${major}
#define CARTOLUX_VERSION_MINOR ${minor}
#define CARTOLUX_VERSION_PATCH ${patch}
")

function(write_if_changed path contents)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL contents)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${contents}")
endfunction()

write_if_changed("${OUTPUT_DIR}/CartoluxVersion.h" "${header}")
write_if_changed("${OUTPUT_DIR}/version.txt" "${full}\n")
