# What `cmake --install` puts beside the programs (whose rules stand with
# their targets), and the Debian package that `make package` builds with
# CPack from the same install.
include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/docs/quelbrim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/commands.md ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(QB_GUI)
  # The desktop entry and the icon are installed with the window (ui/).
  install(FILES ${CMAKE_SOURCE_DIR}/ui/desktop/dev.quelbrim.Quelbrim.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelbrim)
set(CPACK_PACKAGE_VENDOR "The Quelbrim developers")
set(CPACK_PACKAGE_CONTACT "The Quelbrim developers <team@${QB_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reverse-Polish calculator for integers of unlimited size")
set(CPACK_PACKAGE_DESCRIPTION
    "Quelbrim is a reverse-Polish calculator for integers of up to 99,999,999 digits, in any\n"
    "base from 2 to 16, programmed in a small stack language of three-letter commands.\n"
    "It has a desktop window, a terminal calculator and a batch mode for scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QB_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs load (Qt, the C library) become the package's
# dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
