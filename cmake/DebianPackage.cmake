# The Debian package: parcelo_<version>_<arch>.deb with what cmake --install
# installs under /usr. Its dependencies are the libraries the programs link,
# found by dpkg-shlibdeps (Qt 6 and the C++ runtime, with their versions), and
# what the program needs at run time without linking it: the Liberation fonts
# it picks for the classic Windows fonts, and Qt's German translations of its
# standard dialogs.
set(PARCELO_PACKAGE_MAINTAINER "Parcelo maintainers <parcelo@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parcelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
