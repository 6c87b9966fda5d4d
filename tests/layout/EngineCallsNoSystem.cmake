# Fails when the engine's archive ARCHIVE calls the file system or Qt: the
# engine is handed bytes and ticks and reaches its files through the
# DataStore it is given. NM is the toolchain's nm.
cmake_minimum_required(VERSION 3.21)
execute_process(COMMAND ${NM} -u -C ${ARCHIVE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR symbols STREQUAL "")
  message(FATAL_ERROR "${NM} -u ${ARCHIVE} failed: status ${status}")
endif()
# libc's file calls, as the headers name them (largefile and fortified forms too).
set(fileCalls open openat creat read pread readv write pwrite writev lseek close fsync fdatasync
  sync syncfs rename renameat renameat2 link linkat unlink unlinkat mkdir mkdirat rmdir stat fstat
  lstat fstatat statx ftruncate truncate fcntl ioctl flock opendir readdir closedir fopen fdopen
  fclose fread fwrite chmod fchmod chown fchown access faccessat)
string(JOIN "|" calls ${fileCalls})
string(REPLACE "\n" ";" lines "${symbols}")
set(broken)
foreach(line ${lines})
  string(STRIP "${line}" line)
  string(REGEX REPLACE "^U[ \t]+" "" symbol "${line}")
  string(REGEX REPLACE "@.*" "" symbol "${symbol}")
  if(symbol MATCHES "^_*(${calls})(64)?(_2|_chk)?$")
    list(APPEND broken "${symbol} (a file system call)")
  elseif(symbol MATCHES "(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9]*::|qt_)")
    list(APPEND broken "${symbol} (Qt)")
  endif()
endforeach()
foreach(line ${broken})
  message("${line}")
endforeach()
list(LENGTH broken count)
if(count GREATER 0)
  message(FATAL_ERROR "the engine library needs ${count} symbols it must not")
endif()
