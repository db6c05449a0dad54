# Checks that no Windows binary of the build imports a MinGW runtime DLL: the
# C++ runtime, libgcc and winpthread are linked in statically, so the DLL and
# the test programs run with nothing beside them.
#
#   cmake -DDIRECTORY=<folder of .dll and .exe> -DOBJDUMP=<objdump> -P check_static_runtime.cmake

foreach(var DIRECTORY OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(GLOB binaries ${DIRECTORY}/*.dll ${DIRECTORY}/*.exe)
if(NOT binaries)
  message(FATAL_ERROR "no .dll or .exe in ${DIRECTORY}")
endif()

set(problems "")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE output RESULT_VARIABLE result
                  ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${binary}: ${errors}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${output}")
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    if(dll MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread|libssp|libatomic|libgomp)")
      list(APPEND problems "${binary} imports ${dll}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "MinGW runtime DLLs imported:\n  ${report}")
endif()
list(LENGTH binaries count)
message(STATUS "${count} binaries import no MinGW runtime DLL")
