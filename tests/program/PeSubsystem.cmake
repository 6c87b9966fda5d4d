# Fails unless the PE header of EXECUTABLE names SUBSYSTEM ("Windows GUI",
# "Windows CUI"), as objdump -p prints it.
execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed: ${status}")
endif()
if(NOT headers MATCHES "\nSubsystem[ \t]+[0-9a-fA-F]+[ \t]+\\(([^)\n]*)\\)")
  message(FATAL_ERROR "${EXECUTABLE}: no subsystem in its PE header")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL SUBSYSTEM)
  message(FATAL_ERROR "${EXECUTABLE}: subsystem \"${CMAKE_MATCH_1}\", expected \"${SUBSYSTEM}\"")
endif()
