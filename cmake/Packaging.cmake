# What a shop installs: the app, its library and motorsctl, with the desktop
# entry, icons, AppStream data and the manual page. `cpack -G DEB` in the build
# folder makes the Debian package; the Windows zip is the `package_zip` target
# (cmake/WindowsZip.cmake). The web host and the snapshot tool are for
# development and tests and stay out of both.

set(MOTORS_APP_ID in.tolven.motors)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}+${MOTORS_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(MOTORS_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)
# The app library is private to the program: it lives in a folder of its own,
# out of the linker's search path, and the program finds it there by a path
# relative to itself.
set(MOTORS_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/motors/lib)

if(UNIX AND NOT APPLE AND TARGET carvane)
  set_target_properties(carvane PROPERTIES INSTALL_RPATH "$ORIGIN/../${MOTORS_PRIVATE_LIBDIR}")
  install(TARGETS carvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS app LIBRARY DESTINATION ${MOTORS_PRIVATE_LIBDIR} NAMELINK_SKIP)
  install(TARGETS motorsctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  install(FILES ${MOTORS_PACKAGING_DIR}/${MOTORS_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${MOTORS_PACKAGING_DIR}/${MOTORS_APP_ID}.metainfo.xml
                 ${CMAKE_BINARY_DIR}/packaging/${MOTORS_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${MOTORS_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${MOTORS_PACKAGING_DIR}/${MOTORS_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${MOTORS_PACKAGING_DIR}/icons/${size}x${size}/${MOTORS_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()

  # The manual page is made from motorsctl's own help text.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(MOTORS_MANPAGE ${CMAKE_BINARY_DIR}/packaging/motorsctl.1.gz)
  add_custom_command(
    OUTPUT ${MOTORS_MANPAGE}
    COMMAND Python3::Interpreter ${MOTORS_PACKAGING_DIR}/make_manpage.py $<TARGET_FILE:motorsctl>
            ${PROJECT_VERSION} ${MOTORS_MANPAGE}
    DEPENDS motorsctl ${MOTORS_PACKAGING_DIR}/make_manpage.py
    COMMENT "Manual page of motorsctl")
  add_custom_target(motorsctl_manpage ALL DEPENDS ${MOTORS_MANPAGE})
  set(MOTORS_APP_MANPAGE ${CMAKE_BINARY_DIR}/packaging/carvane.1.gz)
  add_custom_command(
    OUTPUT ${MOTORS_APP_MANPAGE}
    COMMAND gzip -9n -c ${MOTORS_PACKAGING_DIR}/carvane.1 > ${MOTORS_APP_MANPAGE}
    DEPENDS ${MOTORS_PACKAGING_DIR}/carvane.1
    COMMENT "Manual page of carvane")
  add_custom_target(carvane_manpage ALL DEPENDS ${MOTORS_APP_MANPAGE})
  install(FILES ${MOTORS_MANPAGE} ${MOTORS_APP_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Debian wants the copyright and a changelog in the package's doc folder, compressed.
  configure_file(${MOTORS_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  set(MOTORS_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
  add_custom_command(
    OUTPUT ${MOTORS_CHANGELOG}
    COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${MOTORS_CHANGELOG}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    COMMENT "Package changelog")
  add_custom_target(motors_changelog ALL DEPENDS ${MOTORS_CHANGELOG})
  install(FILES ${MOTORS_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${MOTORS_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME motors)
set(CPACK_PACKAGE_VENDOR TOLVEN)
set(CPACK_PACKAGE_CONTACT "TOLVEN <support@tolven.in>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shop books for a used-vehicle dealership with a workshop")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps the counter's books of a small used-vehicle dealership that also runs a
service workshop: vehicles in stock and on consignment, sales and payments, job
cards, parts stock, purchase orders, vendors, expenses and the month's profit,
appointments, online enquiries and customer care reminders. Everything is
stored on the computer, with backups, in English and sixteen Indian languages.
.
The package holds the desktop app (carvane) and its command-line companion
(motorsctl).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tolven.in)
# Runtime dependencies are read off the installed programs (dpkg-shlibdeps); Qt's
# SVG plugins draw the icons but are loaded at run time, so they are named here.
# The fonts draw the Indian scripts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# unzip: the self-update unpacks its packages with it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, unzip")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/app)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(UNIX)
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
include(cmake/WindowsZip.cmake)
