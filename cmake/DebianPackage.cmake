# SPDX-License-Identifier: MIT
# The Debian package: parcelo_<version>_<arch>.deb with what cmake --install
# installs under /usr. Its dependencies are the libraries the programs link,
# found by dpkg-shlibdeps (Qt 6 and the C++ runtime, with their versions), and
# what the program needs at run time without linking it: the Liberation fonts
# it picks for the classic Windows fonts, and Qt's German translations of its
# standard dialogs.

# PARCELO_PACKAGE_VERSION: see cmake/PackageVersion.cmake.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parcelo)
set(CPACK_PACKAGE_VERSION ${PARCELO_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${PARCELO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic mail for a local network, without a mail server")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PARCELO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the
# text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Parcelo is a small electronic-mail program with a German user interface.
One directory on a shared network drive is the post office; every
workstation runs its own copy of the program, which reads and writes that
directory directly. Users register themselves at their first log-in, read
their mailbox and archive, write to one user or a distribution list, answer,
send files along and print.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n")
# The post office is a Windows share that workstations mount with mount.cifs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cifs-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The binaries lose the .comment section (the compiler's and the C runtime's
# version strings) after CPack has stripped them in its staging directory.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripComment.cmake)
set(CPACK_PARCELO_OBJCOPY ${CMAKE_OBJCOPY})

configure_file(${PROJECT_SOURCE_DIR}/cmake/CheckPackageVersion.cmake.in ${PROJECT_BINARY_DIR}/CheckPackageVersion.cmake
               @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CheckPackageVersion.cmake)

include(CPack)
