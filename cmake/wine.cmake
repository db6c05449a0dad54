# Windows test programs run under Wine. Starting Wine costs seconds, so one
# persistent wineserver serves the whole CTest run, and each test program is
# one CTest test that runs all its cases in one process.
find_program(RZ_WINE wine64 HINTS /usr/lib/wine REQUIRED)
find_program(RZ_WINESERVER wineserver HINTS /usr/lib/wine REQUIRED)
set(RZ_WINE_RUNNER ${CMAKE_CURRENT_LIST_DIR}/wine_runner.sh)
set(RZ_WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINE=${RZ_WINE}
                        WINESERVER=${RZ_WINESERVER})

add_test(NAME wine_start COMMAND bash ${RZ_WINE_RUNNER} start)
add_test(NAME wine_stop COMMAND bash ${RZ_WINE_RUNNER} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${RZ_WINE_ENVIRONMENT}")
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${RZ_WINE_ENVIRONMENT}")

# MODE is run (all cases in one process) or run-each (a process per case).
function(rz_add_wine_test name mode)
  add_test(NAME ${name} COMMAND bash ${RZ_WINE_RUNNER} ${mode} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine
                                          ENVIRONMENT "${RZ_WINE_ENVIRONMENT}")
endfunction()
