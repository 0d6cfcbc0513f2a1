# CARTOLUX_PILLOW_PYTHON: a Python 3 that can import Pillow, or empty. The
# system's interpreter comes first: a Python of the user's own (pyenv, venv)
# often lacks the system's packages.
if(NOT DEFINED CARTOLUX_PILLOW_PYTHON)
  set(found "")
  find_program(path_python python3)
  foreach(candidate /usr/bin/python3 ${path_python})
    if(NOT found AND EXISTS "${candidate}")
      execute_process(COMMAND "${candidate}" -c "import PIL.Image"
                      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0)
        set(found "${candidate}")
      endif()
    endif()
  endforeach()
  set(CARTOLUX_PILLOW_PYTHON "${found}" CACHE FILEPATH "Python 3 with Pillow for the PNG checks")
endif()
