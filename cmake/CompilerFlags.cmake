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
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # A report needs each frame's function, file and line, inlined frames
        # included, and nothing more: line tables give exactly that, after the
        # -g of the build type, for a fifth less compile and link time than
        # the full debug information.
        add_compile_options(-gline-tables-only)
        # The instrumented programs are large and linked by the dozen; LLVM's
        # linker does each in a third of the time of the default one.
        find_program(QUAVIR_LLD NAMES ld.lld-14 ld.lld)
        if(QUAVIR_LLD)
            add_link_options(-fuse-ld=lld)
        endif()
    endif()
    add_link_options(-fsanitize=${_quavir_san})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND "address" IN_LIST QUAVIR_SANITIZE)
        # One sanitizer runtime, shared: the plug-in module is a shared object
        # loaded by a sanitized host, and must use the host's runtime rather
        # than leave its symbols unresolved or bring a second copy. (The
        # threaded tests load no module, and the shared ThreadSanitizer runtime
        # does not start here, so that build keeps the static one.)
        add_link_options(-shared-libsan)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
                        OUTPUT_VARIABLE _quavir_clang_resources OUTPUT_STRIP_TRAILING_WHITESPACE)
        add_link_options("-Wl,-rpath,${_quavir_clang_resources}/lib/linux")
    endif()
endif()

# QUAVIR_FUZZ: coverage instrumentation for libFuzzer on every library, so the
# fuzz targets in tests/fuzz see into the whole processor. Needs clang.
option(QUAVIR_FUZZ "Instrument for libFuzzer and build the fuzz targets (clang only)" OFF)
if(QUAVIR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUAVIR_FUZZ needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
