# The files each installed component holds, relative to the prefix, for the
# checks of the installation and of the distributions. Included by them with
# SOURCE_DIR (the source tree), SYSTEM (Linux or Windows), VERSION and LIBDIR
# (the installation's library folder) set; sets rz_<component>_files for the
# components runtime, development, tools, agent and examples, and
# rz_product_files, what a plain install holds.

foreach(var SOURCE_DIR SYSTEM VERSION LIBDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
string(REGEX MATCH "^[0-9]+" major ${VERSION})

# Every public header of the source tree, and the generated one.
file(GLOB headers RELATIVE ${SOURCE_DIR}/library/include ${SOURCE_DIR}/library/include/*)
list(TRANSFORM headers PREPEND include/)
list(APPEND headers include/hestalclient_version.h)

set(package_files ${LIBDIR}/cmake/hestalclient/hestalclientConfig.cmake
                  ${LIBDIR}/cmake/hestalclient/hestalclientConfigVersion.cmake
                  ${LIBDIR}/pkgconfig/hestalclient.pc)
if(SYSTEM STREQUAL "Windows")
  set(rz_runtime_files bin/hestalclient.dll)
  set(rz_development_files ${headers} ${package_files} ${LIBDIR}/libhestalclient.dll.a
                           ${LIBDIR}/hestalclient.lib ${LIBDIR}/hestalclient.def README.md
                           CHANGELOG.md)
  set(rz_tools_files bin/qorctl.exe)
  set(rz_agent_files agent/Zirvo/YAVHestal4/YAVHestal.exe)
elseif(SYSTEM STREQUAL "Linux")
  set(rz_runtime_files ${LIBDIR}/libhestalclient.so.${major} ${LIBDIR}/libhestalclient.so.${VERSION})
  set(rz_development_files ${headers} ${package_files} ${LIBDIR}/libhestalclient.so
                           share/doc/hestalclient/README.md share/doc/hestalclient/CHANGELOG.md)
  set(rz_tools_files bin/qorctl)
  set(rz_agent_files libexec/hestalclient/agent/Zirvo/YAVHestal4/YAVHestal.exe)
else()
  message(FATAL_ERROR "SYSTEM must be Linux or Windows, not '${SYSTEM}'")
endif()
file(GLOB rz_examples_files RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*)
list(TRANSFORM rz_examples_files PREPEND share/hestalclient/examples/)
set(rz_product_files ${rz_runtime_files} ${rz_development_files} ${rz_tools_files})

# rz_expect_files(<what> <actual list> <expected list>): fails naming what
# is missing and what is extra.
function(rz_expect_files what actual expected)
  set(extra ${actual})
  set(missing ${expected})
  if(expected)
    list(REMOVE_ITEM extra ${expected})
  endif()
  if(actual)
    list(REMOVE_ITEM missing ${actual})
  endif()
  if(extra OR missing)
    list(JOIN extra "\n    " extra)
    list(JOIN missing "\n    " missing)
    message(FATAL_ERROR "${what}:\n  missing:\n    ${missing}\n  not expected:\n    ${extra}")
  endif()
endfunction()
