# Warnings for the project's own targets; third-party code keeps its own flags.
function(cartolux_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    # GCC 12 reports std::optional<std::string> members as maybe-uninitialized
    # at -O2 where they are not, and string concatenations inlined at -O2 as
    # overlapping copies (restrict) where they cannot overlap; both warnings
    # are kept for clang.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-restrict)
    endif()
  endif()
  if(CARTOLUX_WERROR)
    if(MSVC)
      target_compile_options(${target} PRIVATE /WX)
    else()
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()
