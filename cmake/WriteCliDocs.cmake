# cmake -DCLI=cartolux-cli -DHELP2MAN=help2man -DOUTPUT_DIR=DIR -DVERSION_FILE=FILE
#       -DMAINTAINER=... -P WriteCliDocs.cmake
# What the package holds beside the program, all written by the program:
#   man/        the manual pages from its own help: cartolux-cli(1) and one
#               page per command, cartolux-cli-COMMAND(1), as its --help says;
#   completion/ the bash, zsh and fish completion scripts, from its option tables;
#   changelog.gz the package's change log (one entry: this build).
# An empty HELP2MAN writes no manual pages.
file(READ "${VERSION_FILE}" version)
string(STRIP "${version}" version)
file(REMOVE_RECURSE "${OUTPUT_DIR}/man" "${OUTPUT_DIR}/completion")
file(MAKE_DIRECTORY "${OUTPUT_DIR}/man" "${OUTPUT_DIR}/completion")

foreach(shell_file "bash|cartolux-cli" "zsh|_cartolux-cli" "fish|cartolux-cli.fish")
  string(REPLACE "|" ";" shell_file "${shell_file}")
  list(GET shell_file 0 shell)
  list(GET shell_file 1 name)
  execute_process(COMMAND "${CLI}" --completion ${shell} OUTPUT_FILE "${OUTPUT_DIR}/completion/${name}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${OUTPUT_DIR}/changelog" "cartolux-cli (${version}) unstable; urgency=medium

  * Built from the Cartolux sources, version ${version}.

 -- ${MAINTAINER}  ${date}
")
execute_process(COMMAND gzip -9nf "${OUTPUT_DIR}/changelog" COMMAND_ERROR_IS_FATAL ANY)
if(NOT HELP2MAN)
  return()
endif()

execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\n(Sub)?[Cc]ommands:\n(.*)" listing "${help}")
string(REGEX MATCHALL "\n  [a-z]+ " names "${listing}")
set(commands "")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  list(APPEND commands "${name}")
endforeach()
if(NOT commands)
  message(FATAL_ERROR "${CLI} --help lists no command")
endif()

set(see_also "")
foreach(command IN LISTS commands)
  list(APPEND see_also "\\fBcartolux-cli-${command}\\fR(1)")
endforeach()
list(JOIN see_also ",\n" see_also)
file(WRITE "${OUTPUT_DIR}/man/main.h2m" "[SEE ALSO]
Each command has a page of its own:
${see_also}.
")
file(WRITE "${OUTPUT_DIR}/man/command.h2m" "[SEE ALSO]
\\fBcartolux-cli\\fR(1)
")

function(write_page name program description include)
  set(page "${OUTPUT_DIR}/man/${name}.1")
  execute_process(
    COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section=1 "--name=${description}"
            "--version-string=${version}" "--include=${include}" "--output=${page}" "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
  # The page's title is its own name, not the program's.
  file(READ "${page}" text)
  string(TOUPPER "${name}" title)
  string(REGEX REPLACE "\n\\.TH \"?[^ \"]+\"? " "\n.TH ${title} " text "${text}")
  # The name line names the page, as whatis finds it: cartolux-cli-info.
  string(REGEX REPLACE "\ncartolux-cli ([a-z]+) \\\\- " "\ncartolux-cli-\\1 \\\\- " text "${text}")
  file(WRITE "${page}" "${text}")
  # Debian keeps manual pages compressed, without a time stamp.
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

write_page(cartolux-cli "${CLI}" "render the maps of a quest export as pictures"
           "${OUTPUT_DIR}/man/main.h2m")
foreach(command IN LISTS commands)
  execute_process(COMMAND "${CLI}" ${command} --help OUTPUT_VARIABLE command_help
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "^[^\n]*" summary "${command_help}")
  string(REGEX REPLACE "[;:].*" "" summary "${summary}")
  string(SUBSTRING "${summary}" 0 1 first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  string(TOLOWER "${first}" first)
  set(summary "${first}${rest}")
  write_page("cartolux-cli-${command}" "${CLI} ${command}" "${summary}"
             "${OUTPUT_DIR}/man/command.h2m")
endforeach()
