# The executables' Windows resource: the program's icon and its version record.
# The icon is made at build time, at the sizes Explorer, the title bar and the
# taskbar ask for, from the vector drawing where there is one.
set(NORVANE_ICON_SIZES 16 32 48 256)

function(norvane_program_resource out_var)
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/norvane.ico)
  set(drawing ${PROJECT_SOURCE_DIR}/app/images/norvane.svg)
  if(NOT EXISTS ${drawing})
    set(drawing ${PROJECT_SOURCE_DIR}/app/images/norvane.png)
  endif()
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${drawing} -DICON=${icon} "-DSIZES=${NORVANE_ICON_SIZES}"
            -P ${PROJECT_SOURCE_DIR}/cmake/windows/MakeIcon.cmake
    DEPENDS ${drawing} ${PROJECT_SOURCE_DIR}/cmake/windows/MakeIcon.cmake
    VERBATIM)

  # The fixed part carries the version as numbers, the string table as text.
  string(REPLACE "." "," NORVANE_VERSION_NUMBERS ${PROJECT_VERSION})
  set(NORVANE_ICON ${icon})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/norvane.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/norvane.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${icon})
  set(${out_var} ${rc} PARENT_SCOPE)
endfunction()
