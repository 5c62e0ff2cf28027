# The sound depends on evaluation order and on NaN tests: never let the compiler
# fuse multiply-adds or assume finite maths, and never tune for the build machine.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fno-finite-math-only)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

find_program(QUAVIR_CCACHE ccache)
if(QUAVIR_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${QUAVIR_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QUAVIR_CCACHE}")
endif()

# QUAVIR_SANITIZE: "address;undefined" or "thread". Applied to every target so
# that the libraries under test carry the same instrumentation as the tests.
set(QUAVIR_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined or thread)")
if(QUAVIR_SANITIZE)
    string(REPLACE ";" "," _quavir_san "${QUAVIR_SANITIZE}")
    add_compile_options(-fsanitize=${_quavir_san} -fno-omit-frame-pointer -fno-sanitize-recover=all -g)
    add_link_options(-fsanitize=${_quavir_san})
endif()
