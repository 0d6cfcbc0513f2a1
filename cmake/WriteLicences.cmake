# cmake -DOUTPUT=FILE -DVERSION_FILE=FILE "-DPARTS=Name|what it is|licence file;..." -P WriteLicences.cmake
# The licences of what the programs embed, after a short header: each
# part's own copyright file, as its packagers wrote it.
file(READ "${VERSION_FILE}" version)
string(STRIP "${version}" version)
set(text "Cartolux ${version}

Cartolux: maps of tile-based adventure-game quests as pictures.
Copyright the Cartolux developers.

The programs embed the following parts, each under its own licence, given
in full below.
")
foreach(part IN LISTS PARTS)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 name)
  list(GET fields 1 what)
  list(GET fields 2 licence)
  if(NOT EXISTS "${licence}")
    message(FATAL_ERROR "${licence} is missing: the licence of ${name}")
  endif()
  file(READ "${licence}" body)
  string(APPEND text "

==== ${name}: ${what}

${body}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
