# What an installation holds: the program kova, its static folder, its icons and its desktop entry. kova-host, the
# tests and the benchmarks stay in the build folder. `cpack` makes the Debian package of the same files.
include(GNUInstallDirs)

# kova looks for its static folder at ../lib/kova from its own folder (shell/main.cpp), so these two stay together
# whatever the distribution's own layout.
set(program_folder bin)
set(static_parent lib/kova)
# The name that the desktop knows the program by: the application id of shell/identity.hpp.
set(application_id example.norvane.kova)

install(TARGETS kova RUNTIME DESTINATION ${program_folder})
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/static DESTINATION ${static_parent})

# The desktop's icon theme takes the program's icons by size; the picture drawn at twice 128 is its 256.
set(icons ${PROJECT_SOURCE_DIR}/shell/icons)
set(theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${icons}/32x32.png DESTINATION ${theme}/32x32/apps RENAME ${application_id}.png)
install(FILES ${icons}/128x128.png DESTINATION ${theme}/128x128/apps RENAME ${application_id}.png)
install(FILES ${icons}/128x128@2x.png DESTINATION ${theme}/256x256/apps RENAME ${application_id}.png)
install(FILES ${PROJECT_SOURCE_DIR}/static/icons/icon.svg DESTINATION ${theme}/scalable/apps RENAME ${application_id}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/shell/${application_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The package's dependencies are read off the libraries that kova links with (dpkg-shlibdeps), and the fonts are named:
# fontconfig may settle for a font without the pages' symbols (☰, ✎, ✓), and nothing that WebKit brings draws their
# emoji (the podium's medals).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kova)
set(CPACK_PACKAGE_VENDOR "Norvane")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KOVA signs in to the school's portal for the student and shows, in French, the\n"
    "timetable, grades, directory, free rooms, statistics and weekly attendance\n"
    "sheet, in a window of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KOVA developers <kova@norvane.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-color-emoji")
include(CPack)
