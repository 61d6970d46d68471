# Warnings are errors in the project's own code (not in third-party headers).
function(qb_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference -Werror)
  # g++ 12 at -O3 reports overlapping copies inside libstdc++'s own string
  # concatenation that cannot happen (GCC bug 105329), so the warning is off
  # there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
