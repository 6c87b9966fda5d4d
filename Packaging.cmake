# Installing, and a Debian package of the program and the device simulator:
# cpack -G DEB (scripts/package.sh). On Windows, installing makes the program
# folder that the installer and the portable zip hold
# (scripts/windows/build.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvane)
set(CPACK_PACKAGE_VENDOR Quillmark)
set(CPACK_PACKAGE_CONTACT "Quillmark <support@quillmark.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stores and restores a device's files over a serial port")
# Lines of the package's long description, each short enough for dpkg.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Norvane lets a PC take the place of the file-storage accessory of a"
  "device joined to a serial port: the device saves its files to the PC"
  "and later reads them back by name. The package also holds"
  "norvane-device, a simulator of the device for trying the program"
  "without hardware.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in Polish, which the program loads whatever the language;
# the libraries found by shlibdeps are added to it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
set(CPACK_STRIP_FILES ON)

# An executable that runs from where it is installed keeps its settings in the
# user's own folder: `cmake --install` puts it in the bin folder of the prefix
# the build was configured with, the package in /usr/bin.
target_compile_definitions(norvane_settings PRIVATE
  NORVANE_INSTALL_BIN_DIR="${CMAKE_INSTALL_FULL_BINDIR}"
  NORVANE_PACKAGE_BIN_DIR="${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")

if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/windows/ProgramFolder.cmake)
  return()
endif()

# Every Debian package carries its copyright file, and its changelog
# compressed as Debian does it. packaging/changelog is kept by hand; its
# newest entry names the version.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
find_program(GZIP_PROGRAM gzip REQUIRED)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog}
  COMMAND ${GZIP_PROGRAM} -9nf ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(norvane_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The shell completion, where bash-completion loads it on first use.
install(FILES packaging/norvane.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME norvane)

# The manual pages, installed to share/man/man1.
add_subdirectory(man)

if(NORVANE_PACKAGE)
  include(CPack)
endif()
