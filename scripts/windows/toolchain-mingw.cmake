# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads
# variant: std::thread and std::mutex need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
# The kit's own prefix (Qt, simdjson, OpenSSL, GoogleTest) comes first; the
# build machine's libraries are never searched.
if(DEFINED ENV{MOTORS_WINDOWS_KIT})
  set(MOTORS_WINDOWS_KIT $ENV{MOTORS_WINDOWS_KIT})
else()
  set(MOTORS_WINDOWS_KIT $ENV{HOME}/.cache/motors-windows)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${MOTORS_WINDOWS_KIT}/prefix ${MOTORS_WINDOWS_KIT}/qt)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE FILEPATH "")
# Test discovery runs each test program; under Wine that belongs to the test
# run, not to the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
