# The memcheck tree runs every case of a test program under valgrind's
# memcheck: a memory error, or a block definitely or indirectly lost at exit,
# fails the case. The agents the library starts run outside valgrind, as they
# would beside a host.
find_program(RZ_VALGRIND valgrind REQUIRED)
set(RZ_MEMCHECK_RUNNER bash ${CMAKE_CURRENT_LIST_DIR}/memcheck_runner.sh ${RZ_VALGRIND})

# rz_memcheck_test_program(<target>): gtest_discover_tests runs the target's
# cases through its emulator.
function(rz_memcheck_test_program name)
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${RZ_MEMCHECK_RUNNER})
endfunction()
