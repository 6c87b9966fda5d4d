# The program folder as the installer and the zip hold it, installed afresh
# into FOLDER from the build BUILD: every file the programs load is there and
# none of wine's; a widget program started from it alone (PROBE, copied in)
# runs on Windows' platform in Windows' style; the console program answers.
# Programs run through EMULATOR, with no search path of the build's.
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${FOLDER}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the program folder failed: ${status}")
endif()

foreach(file norvane.exe norvane.com Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll
    styles/qwindowsvistastyle.dll translations/qtbase_pl.qm)
  if(NOT EXISTS ${FOLDER}/${file})
    message(FATAL_ERROR "the program folder lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE dlls ${FOLDER}/*.dll)
foreach(dll ${dlls})
  file(STRINGS ${dll} wine_marks REGEX "Wine (builtin|placeholder) DLL" LIMIT_COUNT 1)
  if(wine_marks)
    message(FATAL_ERROR "${dll} is one of wine's own DLLs")
  endif()
endforeach()

unset(ENV{WINEPATH})
get_filename_component(probe_name ${PROBE} NAME)
file(COPY ${PROBE} DESTINATION ${FOLDER})
# Windows' own platform whatever the emulator sets for the tests.
execute_process(COMMAND ${EMULATOR} ${FOLDER}/${probe_name} -platform windows
                OUTPUT_VARIABLE probe OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
# Its last line; Qt's own warnings may come before it.
if(NOT status EQUAL 0 OR NOT probe MATCHES "(^|\n)windows windowsvista$")
  message(FATAL_ERROR "a widget program in the folder got \"${probe}\" (status ${status}), "
                      "expected \"windows windowsvista\"")
endif()

execute_process(COMMAND ${EMULATOR} ${FOLDER}/norvane.com --version
                OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "(^|\n)norvane ${VERSION}$")
  message(FATAL_ERROR "norvane.com --version in the folder: \"${version}\" (status ${status})")
endif()
file(REMOVE_RECURSE ${FOLDER})
