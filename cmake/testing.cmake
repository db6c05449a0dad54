# GoogleTest, built from the sources Debian ships, the same way for both
# targets.
set(RZ_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${RZ_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own sources are not held to our warning set.
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()

include(GoogleTest)

if(RZ_SANITIZE)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_CURRENT_LIST_DIR}/sanitizer_environment.cmake)
endif()

if(RZ_MEMCHECK)
  include(${CMAKE_CURRENT_LIST_DIR}/memcheck.cmake)
endif()

# LeakSanitizer's tracer fails now and then as a process ends; the runner
# runs such a case once more and counts it in the build tree.
if(RZ_SANITIZE MATCHES "address")
  set(RZ_LSAN_RUNNER bash ${CMAKE_CURRENT_LIST_DIR}/lsan_runner.sh
                     ${CMAKE_BINARY_DIR}/sanitizer-retries.log)
endif()

# The load tests run half their full load in the trees whose tool slows the
# program down. There the tool's own memory swamps the program's, so they
# report resident memory without bounding it; the tool checks for leaks.
if(RZ_MEMCHECK OR RZ_SANITIZE)
  set(RZ_LOAD_SCALE 0.5)
endif()

if(WIN32)
  add_test(NAME static_runtime
           COMMAND ${CMAKE_COMMAND} -DDIRECTORY=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   -DOBJDUMP=${CMAKE_OBJDUMP}
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_static_runtime.cmake)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
endif()

# rz_add_test_suite(NAME DIR <tests/ subfolder> LIBRARIES <libs...>
#                   [PROCESS_PER_TEST] [USER_PIPES] [FIXTURES_REQUIRED <fixture>])
# One executable from every *_test.cc of the folder. PROCESS_PER_TEST runs
# each case in a process of its own under Wine too, as CTest runs them
# natively: for cases that change process-wide state for good. USER_PIPES:
# the cases serve the user's own pipe names. Natively each case keeps its
# pipes in a folder of its own; under Wine, where pipe names are shared by
# every process of one wineserver, the suite gets a prefix of its own. Such
# cases wait on agents longest, so CTest starts them first while it has no
# times of its own yet. FIXTURES_REQUIRED: the CTest fixture that must be set
# up before any case runs.
function(rz_add_test_suite name)
  cmake_parse_arguments(ARG "PROCESS_PER_TEST;USER_PIPES" "DIR;FIXTURES_REQUIRED" "LIBRARIES"
                        ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*_test.cc)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} gtest gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(WIN32)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/binary_file_mode.cc)
  endif()
  set(cost "")
  if(ARG_USER_PIPES)
    set(cost COST 10)
  endif()
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(mode run)
    if(ARG_PROCESS_PER_TEST)
      set(mode run-each)
    endif()
    set(own_prefix "")
    if(ARG_USER_PIPES)
      set(own_prefix OWN_PREFIX)
    endif()
    rz_add_wine_test(${name} ${mode} ${own_prefix})
    if(cost)
      set_tests_properties(${name} PROPERTIES ${cost})
    endif()
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED ${ARG_FIXTURES_REQUIRED})
  else()
    if(RZ_MEMCHECK)
      rz_memcheck_test_program(${name})
    endif()
    if(RZ_LSAN_RUNNER)
      set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${RZ_LSAN_RUNNER})
    endif()
    set(environment "")
    if(RZ_LOAD_SCALE)
      set(environment ENVIRONMENT RZ_LOAD_SCALE=${RZ_LOAD_SCALE})
    endif()
    set(fixtures "")
    if(ARG_FIXTURES_REQUIRED)
      set(fixtures FIXTURES_REQUIRED ${ARG_FIXTURES_REQUIRED})
    endif()
    # Labelled by suite, so that a tree can run some suites only.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name} ${environment}
                                                                  ${cost} ${fixtures})
  endif()
endfunction()
