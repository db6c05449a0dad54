# Windows test programs run under Wine. Starting Wine costs seconds, so a
# persistent wineserver serves a whole prefix for the CTest run, and each test
# program is one CTest test that runs all its cases in one process, or each
# in one of its own. Most programs share the prefix `wine`; a program that
# serves the user's own pipe names gets one of its own, since under Wine
# every process of one wineserver shares the pipe names.
find_program(RZ_WINE wine64 HINTS /usr/lib/wine REQUIRED)
find_program(RZ_WINESERVER wineserver HINTS /usr/lib/wine REQUIRED)
set(RZ_WINE_RUNNER ${CMAKE_CURRENT_LIST_DIR}/wine_runner.sh)
set(RZ_WINE_PREFIXES ${CMAKE_BINARY_DIR}/wine-prefixes)

# Sets <var> to the environment of the runner in prefix <prefix>.
function(rz_wine_environment var prefix)
  set(${var}
      WINEPREFIX=${RZ_WINE_PREFIXES}/${prefix} RZ_WINE_TEMPLATE=${RZ_WINE_PREFIXES}/template
      RZ_WINE_RETRIES=${CMAKE_BINARY_DIR}/wine-loader-retries.log WINE=${RZ_WINE}
      WINESERVER=${RZ_WINESERVER}
      PARENT_SCOPE)
endfunction()

rz_wine_environment(RZ_WINE_ENVIRONMENT wine)
add_test(NAME wine_prepare COMMAND bash ${RZ_WINE_RUNNER} prepare)
set_tests_properties(wine_prepare PROPERTIES FIXTURES_SETUP wine_template
                                             ENVIRONMENT "${RZ_WINE_ENVIRONMENT}")

# rz_add_wine_prefix(<prefix>): the fixture <prefix>, a fresh copy of the
# template with its wineserver running, for the tests that require it.
function(rz_add_wine_prefix prefix)
  rz_wine_environment(environment ${prefix})
  add_test(NAME ${prefix}_start COMMAND bash ${RZ_WINE_RUNNER} start)
  add_test(NAME ${prefix}_stop COMMAND bash ${RZ_WINE_RUNNER} stop)
  set_tests_properties(${prefix}_start PROPERTIES FIXTURES_SETUP ${prefix}
                                                  FIXTURES_REQUIRED wine_template
                                                  ENVIRONMENT "${environment}")
  set_tests_properties(${prefix}_stop PROPERTIES FIXTURES_CLEANUP ${prefix}
                                                 ENVIRONMENT "${environment}")
endfunction()

rz_add_wine_prefix(wine)

# MODE is run (all cases in one process) or run-each (a process per case).
# OWN_PREFIX: in a prefix of the program's own, wine_<name>.
function(rz_add_wine_test name mode)
  cmake_parse_arguments(ARG "OWN_PREFIX" "" "" ${ARGN})
  set(prefix wine)
  if(ARG_OWN_PREFIX)
    set(prefix wine_${name})
    rz_add_wine_prefix(${prefix})
  endif()
  rz_wine_environment(environment ${prefix})
  add_test(NAME ${name} COMMAND bash ${RZ_WINE_RUNNER} ${mode} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${prefix}
                                          ENVIRONMENT "${environment}")
endfunction()
