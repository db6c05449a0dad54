# Makes the distributions of a build with CPack, or takes those made, and
# checks that each holds exactly its components' files (package_files.cmake)
# and that no text file in it names the build or the source folder.
# Windows: the SDK zip. Linux: the .tar.gz and the .deb of each component,
# with their names and dependencies.
#
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DPACKAGE_DIR=<folder>
#         -DSYSTEM=Linux|Windows -DVERSION=<x.y.z> -DLIBDIR=<lib folder>
#         [-DMAKE=ON] -P check_packages.cmake
#
# With MAKE, PACKAGE_DIR is emptied and cpack makes the packages there.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/package_files.cmake)
foreach(var BUILD_DIR PACKAGE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

if(MAKE)
  file(REMOVE_RECURSE ${PACKAGE_DIR})
  execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake
                          -B ${PACKAGE_DIR}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
  endif()
endif()
set(unpacked ${PACKAGE_DIR}/unpacked)
file(REMOVE_RECURSE ${unpacked})

# Sets var to the files (not the folders) that the listing names, each a
# line, without the leading "./".
function(listed_files var listing)
  string(REPLACE "\n" ";" entries "${listing}")
  set(files "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\./" "" entry "${entry}")
    if(entry AND NOT entry MATCHES "/$")
      list(APPEND files ${entry})
    endif()
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# Checks an archive's listing against its files below top, then unpacks it
# into folder for the check of its texts.
function(check_archive archive top expected folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive} OUTPUT_VARIABLE listing
                  COMMAND_ERROR_IS_FATAL ANY)
  listed_files(files "${listing}")
  list(TRANSFORM expected PREPEND ${top}/)
  get_filename_component(name ${archive} NAME)
  rz_expect_files(${name} "${files}" "${expected}")
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${folder}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(deb_field var deb field)
  execute_process(COMMAND dpkg-deb --field ${deb} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

if(SYSTEM STREQUAL "Windows")
  set(name hestalclient-${VERSION}-win64)
  check_archive(${PACKAGE_DIR}/${name}.zip ${name}
                "${rz_product_files};${rz_agent_files}" ${unpacked}/zip)
else()
  file(GLOB archive ${PACKAGE_DIR}/hestalclient-${VERSION}-linux-*.tar.gz)
  list(LENGTH archive count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "not one .tar.gz of version ${VERSION} in ${PACKAGE_DIR}: ${archive}")
  endif()
  get_filename_component(top ${archive} NAME)
  string(REGEX REPLACE "\\.tar\\.gz$" "" top ${top})
  check_archive(${archive} ${top} "${rz_product_files}" ${unpacked}/tgz)

  # One package a component, named as Debian names a library's packages.
  set(runtime libhestalclient${major})
  set(packages ${runtime} libhestalclient-dev qorctl)
  set(components runtime development tools)
  set(depends "" "${runtime} (= ${VERSION})" "${runtime} (>= ${VERSION})")
  file(GLOB debs ${PACKAGE_DIR}/*.deb)
  set(names "")
  foreach(deb IN LISTS debs)
    deb_field(package ${deb} Package)
    list(APPEND names ${package})
  endforeach()
  rz_expect_files("the .deb packages" "${names}" "${packages}")
  foreach(deb IN LISTS debs)
    deb_field(package ${deb} Package)
    deb_field(version ${deb} Version)
    deb_field(dependencies ${deb} Depends)
    list(FIND packages ${package} at)
    list(GET components ${at} component)
    list(GET depends ${at} depend)
    if(NOT version STREQUAL VERSION)
      message(FATAL_ERROR "${package} has the version '${version}', not ${VERSION}")
    endif()
    string(REPLACE ", " ";" dependencies "${dependencies}")
    if(depend AND NOT depend IN_LIST dependencies)
      message(FATAL_ERROR "${package} does not depend on ${depend}: '${dependencies}'")
    endif()
    execute_process(COMMAND dpkg-deb --fsys-tarfile ${deb} COMMAND tar -t OUTPUT_VARIABLE listing
                    COMMAND_ERROR_IS_FATAL ANY)
    listed_files(files "${listing}")
    set(expected ${rz_${component}_files})
    list(TRANSFORM expected PREPEND usr/)
    rz_expect_files(${package} "${files}" "${expected}")
    execute_process(COMMAND dpkg-deb --extract ${deb} ${unpacked}/${package}
                    COMMAND_ERROR_IS_FATAL ANY)
    # The library's package tells dpkg what it provides, and runs ldconfig.
    if(component STREQUAL "runtime")
      execute_process(COMMAND dpkg-deb --ctrl-tarfile ${deb} COMMAND tar -t
                      OUTPUT_VARIABLE control COMMAND_ERROR_IS_FATAL ANY)
      if(NOT control MATCHES "shlibs" OR NOT control MATCHES "postinst")
        message(FATAL_ERROR "${package} has no shlibs or no postinst:\n${control}")
      endif()
    endif()
  endforeach()
endif()

# Texts that name the folders of the build would not work anywhere else.
file(GLOB_RECURSE texts ${unpacked}/*.cmake ${unpacked}/*.pc ${unpacked}/*.h ${unpacked}/*.hpp
     ${unpacked}/*.def ${unpacked}/*.md)
foreach(text IN LISTS texts)
  file(READ ${text} content)
  foreach(folder ${BUILD_DIR} ${SOURCE_DIR})
    string(FIND "${content}" "${folder}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${text} names ${folder}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${unpacked})
message(STATUS "the packages in ${PACKAGE_DIR} hold what they should")
