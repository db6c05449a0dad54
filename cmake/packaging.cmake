# The distributions, which scripts/package makes with CPack from clean trees.
# Windows: the SDK zip hestalclient-<version>-win64.zip, the product with the
# reference agent under agent/. Linux: the product as a .tar.gz and, split as
# Debian does, one .deb a component: libhestalclient1 (runtime),
# libhestalclient-dev (development) and qorctl (tools).
install(FILES README.md CHANGELOG.md DESTINATION ${RZ_INSTALL_DOC_DIR} COMPONENT development)

set(CPACK_PACKAGE_NAME hestalclient)
set(CPACK_PACKAGE_VENDOR Zirvo)
set(CPACK_PACKAGE_CONTACT Zirvo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The client library of the YAVHestal agent")
set(CPACK_STRIP_FILES ON)
# An archive is one tree below a folder of its name: on Linux the plain
# install, the product; on Windows the product's components and the agent's.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME hestalclient-${PROJECT_VERSION}-win64)
  set(CPACK_INSTALL_CMAKE_PROJECTS "")
  foreach(component runtime development tools agent)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CMAKE_BINARY_DIR} hestalclient ${component} /)
  endforeach()
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME hestalclient-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development tools)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Depends on the C and C++ runtimes as dpkg-shlibdeps finds them; the
  # library package says what its library provides (shlibs).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(runtime_package libhestalclient${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtime_package})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libhestalclient-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${runtime_package} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qorctl)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  # qorctl loads the library at run time, so no linker names it.
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${runtime_package} (>= ${PROJECT_VERSION})")
endif()
include(CPack)
