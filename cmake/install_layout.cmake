# Where `cmake --install` puts things, relative to the prefix. A plain install
# is the product: the library, its headers, the CMake and pkg-config files
# and qorctl, in the components runtime (what a host needs to run),
# development (what it needs to build) and tools (qorctl). The reference
# agent and the examples are the components agent and examples, installed
# only when named (cmake --install BUILD --component agent).
include(GNUInstallDirs)

# The library a host loads: beside the programs on Windows, which look there
# first, in the library folder on Linux.
if(WIN32)
  set(RZ_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(RZ_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR})
endif()
set(RZ_INSTALL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hestalclient)
# The folder to name in CommonProgramFiles(x86): the agent goes below it in
# Zirvo/YAVHestal4, where the library looks for it.
if(WIN32)
  set(RZ_INSTALL_AGENT_DIR agent)
else()
  set(RZ_INSTALL_AGENT_DIR ${CMAKE_INSTALL_LIBEXECDIR}/hestalclient/agent)
endif()
set(RZ_INSTALL_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/hestalclient/examples)
# README and CHANGELOG: at the top of a Windows SDK, in the documentation
# folder on Linux.
if(WIN32)
  set(RZ_INSTALL_DOC_DIR .)
else()
  set(RZ_INSTALL_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
