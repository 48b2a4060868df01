# The Windows release: `cmake --build --preset <windows preset> --target package_zip`
# writes carvane-<version>-<build>-win64.zip holding one folder with carvane.exe,
# app.dll, motorsctl.exe and everything they load.
if(NOT (WIN32 AND TARGET carvane))
  return()
endif()

get_target_property(_qmake Qt6::qmake IMPORTED_LOCATION)
get_filename_component(_qt_bin ${_qmake} DIRECTORY)
find_program(MOTORS_WINDEPLOYQT windeployqt HINTS ${_qt_bin} REQUIRED)

# The compiler's runtime libraries (MSVC); MinGW's come through windeployqt.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS_SKIP TRUE)
include(InstallRequiredSystemLibraries)

set(MOTORS_ZIP_NAME carvane-${PROJECT_VERSION}-${MOTORS_BUILD_NUMBER}-win64)
add_custom_target(package_zip
  COMMAND ${CMAKE_COMMAND}
          -D STAGE=${CMAKE_BINARY_DIR}/zip
          -D ROOT=${MOTORS_ZIP_NAME}
          -D "FILES=$<TARGET_FILE:carvane>;$<TARGET_FILE:app>;$<TARGET_FILE:motorsctl>;$<TARGET_RUNTIME_DLLS:carvane>;$<TARGET_RUNTIME_DLLS:motorsctl>"
          -D "SYSTEM_LIBS=${CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS}"
          -D WINDEPLOYQT=${MOTORS_WINDEPLOYQT}
          -D MINGW=$<BOOL:${MINGW}>
          -D ZIP=${CMAKE_BINARY_DIR}/${MOTORS_ZIP_NAME}.zip
          -P ${CMAKE_SOURCE_DIR}/cmake/make_zip.cmake
  DEPENDS carvane app motorsctl
  COMMENT "Windows release zip ${MOTORS_ZIP_NAME}.zip"
  COMMAND_EXPAND_LISTS
  VERBATIM)
