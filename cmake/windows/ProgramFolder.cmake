# The program folder: both executables, the Qt DLLs and plugins they load, the
# compiler's runtime DLLs and Qt's own Polish texts, copied (the host's Qt has
# no deployment tool, and a plain copy is all a shared Qt needs).
install(TARGETS norvane norvane_console RUNTIME DESTINATION .)
set(copied_dlls)
foreach(library Qt6::Core Qt6::Gui Qt6::Widgets Qt6::SerialPort)
  install(FILES $<TARGET_FILE:${library}> DESTINATION .)
  list(APPEND copied_dlls $<TARGET_FILE_NAME:${library}>)
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
list(APPEND copied_dlls platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>
     styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>)

foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
    message(FATAL_ERROR "The compiler's ${runtime} is missing (g++-mingw-w64-x86-64-posix)")
  endif()
  install(FILES ${runtime_path} DESTINATION .)
  list(APPEND copied_dlls ${runtime})
endforeach()

# `cmake --install --strip` strips the copied DLLs as it strips the programs:
# Debian's compiler DLLs and Qt's carry sections that only a debugger reads.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll ${copied_dlls})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")

find_file(NORVANE_QTBASE_POLISH qtbase_pl.qm PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH
          DOC "Qt's Polish texts (qt6-translations-l10n)")
if(NOT NORVANE_QTBASE_POLISH)
  message(FATAL_ERROR "qtbase_pl.qm not found: install qt6-translations-l10n")
endif()
install(FILES ${NORVANE_QTBASE_POLISH} DESTINATION translations)
