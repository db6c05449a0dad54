# Installs the build into WORK_DIR/prefix as a host developer does, checks
# what each step installed and the installed library, then builds hosts
# against the installation alone, each compiling the headers with -Wall
# -Wextra -Werror -pedantic: the installed examples as a CMake project of
# their own (find_package), the smallest of them with pkg-config, and on
# Windows a host that an MSVC-style linker links with hestalclient.lib.
# package_tests runs them against the installed agent.
#
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<empty or gone>
#         -DSYSTEM=Linux|Windows -DVERSION=<x.y.z> -DLIBDIR=<lib folder>
#         -DEXPORTS_TOOL=<nm or objdump> -DGENERATOR=<generator>
#         -DC_COMPILER=<cc> -DCXX_COMPILER=<c++>
#         Linux: -DREADELF=<readelf>
#         Windows: -DTOOLCHAIN_FILE=<file> -DMSVC_COMPILER=<clang> -DMSVC_LINKER=<lld-link>
#         -P install_and_build_hosts.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/package_files.cmake)
foreach(var BUILD_DIR WORK_DIR EXPORTS_TOOL GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(exe "")
if(SYSTEM STREQUAL "Windows")
  set(exe .exe)
endif()
set(strict_flags -Wall -Wextra -Werror -pedantic)

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(installed_files var)
  file(GLOB_RECURSE files RELATIVE ${prefix} LIST_DIRECTORIES false ${prefix}/*)
  set(${var} ${files} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

# A plain install is the product alone; the agent and the examples come when
# named.
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
installed_files(files)
rz_expect_files("a plain install" "${files}" "${rz_product_files}")
foreach(component agent examples)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component ${component})
  list(APPEND rz_product_files ${rz_${component}_files})
  installed_files(files)
  rz_expect_files("after the component ${component}" "${files}" "${rz_product_files}")
endforeach()

# The installed library exports exactly the listed names; on Linux under
# its SONAME with the usual links, on Windows with a .def of those names.
if(SYSTEM STREQUAL "Linux")
  set(library ${prefix}/${LIBDIR}/libhestalclient.so.${VERSION})
  set(format elf)
  execute_process(COMMAND ${READELF} -d ${library} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "Library soname: \\[libhestalclient\\.so\\.${major}\\]")
    message(FATAL_ERROR "${library} is not named libhestalclient.so.${major}:\n${dynamic}")
  endif()
  foreach(link_target IN ITEMS "libhestalclient.so libhestalclient.so.${major}"
                               "libhestalclient.so.${major} libhestalclient.so.${VERSION}")
    separate_arguments(link_target)
    list(GET link_target 0 link)
    list(GET link_target 1 target)
    file(READ_SYMLINK ${prefix}/${LIBDIR}/${link} read)
    if(NOT read STREQUAL target)
      message(FATAL_ERROR "${link} links to '${read}', not ${target}")
    endif()
  endforeach()
else()
  set(library ${prefix}/bin/hestalclient.dll)
  set(format pe)
  file(STRINGS ${SOURCE_DIR}/library/exports.txt exports)
  file(STRINGS ${prefix}/${LIBDIR}/hestalclient.def def)
  list(JOIN exports "\n  " def_body)
  list(JOIN def "\n" def)
  if(NOT def STREQUAL "LIBRARY hestalclient\nEXPORTS\n  ${def_body}")
    message(FATAL_ERROR "hestalclient.def does not list the exports:\n${def}")
  endif()
endif()
run(${CMAKE_COMMAND} -DLIBRARY=${library} -DEXPORTS=${SOURCE_DIR}/library/exports.txt
    -DFORMAT=${format} -DTOOL=${EXPORTS_TOOL}
    -P ${SOURCE_DIR}/tests/library/exported_symbols.cmake)

# The installed examples, a CMake project of their own. A cross build finds
# no package outside its system root, so it names the package's folder.
list(JOIN strict_flags " " flags)
set(configure ${CMAKE_COMMAND} -S ${prefix}/share/hestalclient/examples -B ${WORK_DIR}/examples
              -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS=${flags}"
              "-DCMAKE_CXX_FLAGS=${flags}")
set(package_dir ${prefix}/${LIBDIR}/cmake/hestalclient)
if(SYSTEM STREQUAL "Windows")
  # The C++ runtime inside the programs, as in the project's own build.
  run(${configure} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -Dhestalclient_DIR=${package_dir}
      "-DCMAKE_EXE_LINKER_FLAGS=-static")
else()
  run(${configure} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DCMAKE_PREFIX_PATH=${prefix})
  file(STRINGS ${WORK_DIR}/examples/CMakeCache.txt found REGEX "^hestalclient_DIR:")
  if(NOT found STREQUAL "hestalclient_DIR:PATH=${package_dir}")
    message(FATAL_ERROR "find_package found '${found}', not ${package_dir}")
  endif()
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/examples)

# The smallest example built with what pkg-config says, and only the
# installed package in its search path; C99. On Linux the program finds the
# library through its run path.
set(pkg_config ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig
               PKG_CONFIG_PATH= pkg-config)
execute_process(COMMAND ${pkg_config} --modversion hestalclient OUTPUT_VARIABLE pc_version
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "hestalclient.pc says version '${pc_version}', not ${VERSION}")
endif()
execute_process(COMMAND ${pkg_config} --cflags --libs hestalclient OUTPUT_VARIABLE pc_flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
set(run_path "")
if(SYSTEM STREQUAL "Linux")
  execute_process(COMMAND ${pkg_config} --variable=libdir hestalclient OUTPUT_VARIABLE libdir
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(run_path -Wl,-rpath,${libdir})
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/pkgconfig)
run(${C_COMPILER} -std=c99 ${strict_flags} ${prefix}/share/hestalclient/examples/minimal_host.c
    ${pc_flags} ${run_path} -o ${WORK_DIR}/pkgconfig/minimal_host${exe})

# A host of the MSVC ABI, linked against hestalclient.lib by lld-link, the
# linker that takes MSVC's command line and libraries.
if(SYSTEM STREQUAL "Windows")
  file(MAKE_DIRECTORY ${WORK_DIR}/msvc)
  run(${MSVC_COMPILER} --target=x86_64-pc-windows-msvc -ffreestanding -std=c99 ${strict_flags}
      -I${prefix}/include -c ${SOURCE_DIR}/tests/package/msvc_host.c
      -o ${WORK_DIR}/msvc/msvc_host.obj)
  run(${MSVC_LINKER} /nologo /entry:HostMain /subsystem:console /nodefaultlib
      ${WORK_DIR}/msvc/msvc_host.obj ${prefix}/${LIBDIR}/hestalclient.lib
      /out:${WORK_DIR}/msvc/msvc_host.exe)
endif()
message(STATUS "installed in ${prefix}; hosts built against it alone")
