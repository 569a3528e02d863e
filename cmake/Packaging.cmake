# Installation into the usual places of a Linux desktop, and the Debian
# package built from it (cpack in the release build folder).

include(GNUInstallDirs)

install(TARGETS velkora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VELKORA_GUI)
  install(TARGETS velkora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(_data ${CMAKE_SOURCE_DIR}/data)
install(FILES ${_data}/velkora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The file types of rides and profiles (the desktop entry's MimeType=).
install(FILES ${_data}/velkora.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${_data}/io.github.velkora.Velkora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_data}/icons/velkora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${_data}/icons/velkora-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME velkora.png)
endforeach()
# Man pages and the Debian changelog go in compressed as Debian wants them:
# gzip -9n (no name, no time stamp: the same bytes on every build).
find_program(VELKORA_GZIP gzip REQUIRED)
set(_packed ${CMAKE_BINARY_DIR}/packaging)
set(_packed_files)
foreach(_pair "man/velkora.1:velkora.1" "man/velkora-cli.1:velkora-cli.1" "debian/changelog:changelog.Debian")
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  add_custom_command(OUTPUT ${_packed}/${_to}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${_data}/${_from} ${_packed}/${_to}
    COMMAND ${VELKORA_GZIP} -9nf ${_packed}/${_to}
    DEPENDS ${_data}/${_from}
    COMMENT "Compressing ${_from}" VERBATIM)
  list(APPEND _packed_files ${_packed}/${_to}.gz)
endforeach()
add_custom_target(velkora_packed_docs ALL DEPENDS ${_packed_files})
install(FILES ${_packed}/velkora.1.gz ${_packed}/velkora-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_packed}/changelog.Debian.gz ${_data}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${_data}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME velkora)
install(FILES ${_data}/velkora-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velkora-cli)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkora)
set(CPACK_PACKAGE_VENDOR "Velkora")
set(CPACK_PACKAGE_CONTACT "Velkora developers <developers@velkora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cycling simulator and FIT ride analyser")
# The extended description, wrapped as a Debian control file wants it (cpack
# indents every line).
set(CPACK_PACKAGE_DESCRIPTION
    "Velkora simulates riding a road bicycle: the power a speed needs and the\n"
    "speed a power holds, acceleration and deceleration runs, braking with rim\n"
    "and rotor heat, coasting speed on a slope and cornering limits, with text\n"
    "reports and graphs.\n"
    "\n"
    "It also analyses recorded rides in the FIT activity format, predicting\n"
    "power, cadence, braking and brake temperatures for rides without a power\n"
    "meter, writes a FIT file that carries the predictions, and offers FIT file\n"
    "tools. velkora-cli runs the same commands in a shell.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velkora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velkora.github.io/")
# A Debian revision of its own: the package is not a native one.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The Qt 6 runtime and the C++ libraries come from dpkg-shlibdeps (the
# platform plugins that draw the window from qt6-qpa-plugins); the
# reports and graphs are drawn in Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
# The window on a Wayland desktop; without it Qt draws through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, bash-completion")
# Directories and files with the permissions Debian expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
