# Flags shared by every target of the project, on both compilers (the
# resource compiler takes none of them).
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Werror>")

# Counted objects get their reference count from the allocation operator,
# before the constructor runs; g++'s default lifetime DSE would treat those
# stores as dead.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-flifetime-dse=1>)
endif()

if(WIN32)
  add_compile_definitions(_WIN32_WINNT=0x0601 UNICODE _UNICODE __USE_MINGW_ANSI_STDIO=1)
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

if(RZ_SANITIZE)
  add_compile_options(-fsanitize=${RZ_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${RZ_SANITIZE})
endif()

# Every target is instrumented for libFuzzer's coverage and checked by both
# sanitizers; the fuzz executables add libFuzzer's own main (fuzz/).
if(RZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "RZ_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
