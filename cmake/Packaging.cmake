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
install(FILES ${_data}/man/velkora.1 ${_data}/man/velkora-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_data}/velkora-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velkora-cli)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkora)
set(CPACK_PACKAGE_VENDOR "Velkora")
set(CPACK_PACKAGE_CONTACT "Velkora developers <developers@velkora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cycling simulator and FIT ride analyser")
set(CPACK_PACKAGE_DESCRIPTION
    "Velkora simulates riding a road bicycle (power, speed, acceleration, braking with brake heat, coasting, cornering) and analyses recorded FIT rides, predicting power, cadence and brake temperatures for rides without a power meter. velkora-cli runs the same commands in a shell.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velkora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velkora.invalid/")
# The Qt 6 runtime and the C++ libraries come from dpkg-shlibdeps (the
# platform plugins that draw the window from qt6-qpa-plugins); the
# reports and graphs are drawn in Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_STRIP_FILES ON)
include(CPack)
