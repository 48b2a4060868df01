# The Windows release: `cmake --build --preset <windows preset> --target package_zip`
# writes carvane-<version>-<build>-win64.zip holding one folder with carvane.exe,
# app.dll, motorsctl.exe and everything they load.
if(NOT (WIN32 AND TARGET carvane))
  return()
endif()

# Qt's own deployment tool where Qt was installed for Windows; a cross-built Qt
# (scripts/windows/make-kit.sh) has none, and make_zip.cmake then copies the Qt
# libraries, plugins and MinGW runtime itself from the Qt prefix and the
# cross compiler, and checks that every DLL the programs import is in the folder.
find_package(Qt6 REQUIRED COMPONENTS Core)
get_target_property(_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT _qt_core_dll)
  get_target_property(_qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(_qt_bin ${_qt_core_dll} DIRECTORY)
get_filename_component(MOTORS_QT_PREFIX ${_qt_bin} DIRECTORY)
if(CMAKE_CROSSCOMPILING)
  set(MOTORS_WINDEPLOYQT "")
  find_program(MOTORS_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                  OUTPUT_VARIABLE _winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_gcc_dir ${_libstdcxx} DIRECTORY)
  get_filename_component(_pthread_dir ${_winpthread} DIRECTORY)
  set(MOTORS_RUNTIME_DIRS "${_gcc_dir};${_pthread_dir};/usr/x86_64-w64-mingw32/lib")
else()
  find_program(MOTORS_WINDEPLOYQT windeployqt HINTS ${_qt_bin} REQUIRED)
endif()

# The compiler's runtime libraries (MSVC); MinGW's come through windeployqt.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS_SKIP TRUE)
include(InstallRequiredSystemLibraries)

# Lists reach make_zip.cmake joined with "|": a ";" would split the argument.
string(REPLACE ";" "|" _system_libs "${CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS}")
string(REPLACE ";" "|" _runtime_dirs "${MOTORS_RUNTIME_DIRS}")
set(MOTORS_ZIP_NAME carvane-${PROJECT_VERSION}-${MOTORS_BUILD_NUMBER}-win64)
add_custom_target(package_zip
  COMMAND ${CMAKE_COMMAND}
          -D STAGE=${CMAKE_BINARY_DIR}/zip
          -D ROOT=${MOTORS_ZIP_NAME}
          -D "FILES=$<TARGET_FILE:carvane>|$<TARGET_FILE:app>|$<TARGET_FILE:motorsctl>|$<JOIN:$<TARGET_RUNTIME_DLLS:carvane>,|>|$<JOIN:$<TARGET_RUNTIME_DLLS:motorsctl>,|>"
          -D "SYSTEM_LIBS=${_system_libs}"
          -D WINDEPLOYQT=${MOTORS_WINDEPLOYQT}
          -D QT_PREFIX=${MOTORS_QT_PREFIX}
          -D "RUNTIME_DIRS=${_runtime_dirs}"
          -D OBJDUMP=${MOTORS_OBJDUMP}
          -D MINGW=$<BOOL:${MINGW}>
          -D ZIP=${CMAKE_BINARY_DIR}/${MOTORS_ZIP_NAME}.zip
          -P ${CMAKE_SOURCE_DIR}/cmake/make_zip.cmake
  DEPENDS carvane app motorsctl
  COMMENT "Windows release zip ${MOTORS_ZIP_NAME}.zip"
  VERBATIM)

# The installer (packaging/windows/carvane.nsi) wraps the same program folder.
find_program(MOTORS_MAKENSIS makensis)
if(MOTORS_MAKENSIS)
  set(MOTORS_SETUP ${CMAKE_BINARY_DIR}/carvane-${PROJECT_VERSION}-${MOTORS_BUILD_NUMBER}-win64-setup.exe)
  add_custom_target(package_installer
    COMMAND ${MOTORS_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DBUILD=${MOTORS_BUILD_NUMBER}
            -DSTAGE=${CMAKE_BINARY_DIR}/zip/${MOTORS_ZIP_NAME} -DOUT=${MOTORS_SETUP}
            -DICON=${CMAKE_SOURCE_DIR}/host/resources/app_icon.ico
            ${CMAKE_SOURCE_DIR}/packaging/windows/carvane.nsi
    COMMENT "Windows installer carvane-${PROJECT_VERSION}-${MOTORS_BUILD_NUMBER}-win64-setup.exe"
    VERBATIM)
  add_dependencies(package_installer package_zip)
endif()
