# Warnings are errors in the project's own code (not in third-party headers).
function(qb_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference -Werror)
endfunction()
