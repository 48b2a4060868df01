# Stages the Windows program folder and zips it with one top-level folder: the
# shape the self-update unpacks and copies over the program folder, so the
# release zip and the update package are the same file.
#
# cmake -D STAGE=dir -D ROOT=name -D FILES=a;b -D SYSTEM_LIBS=x;y -D WINDEPLOYQT=exe
#       -D MINGW=0|1 -D ZIP=out.zip -P make_zip.cmake
foreach(var STAGE ROOT ZIP)
  if(NOT ${var})
    message(FATAL_ERROR "make_zip.cmake needs ${var}")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
set(folder ${STAGE}/${ROOT})
file(MAKE_DIRECTORY ${folder})
foreach(f IN LISTS FILES SYSTEM_LIBS)
  if(f)
    file(COPY ${f} DESTINATION ${folder})
  endif()
endforeach()

if(WINDEPLOYQT)
  # Qt's own libraries, plugins (platform, styles, image formats, TLS) and, for
  # MinGW, the compiler's runtime, beside the program.
  set(args --release --no-translations --no-system-d3d-compiler --no-opengl-sw --dir ${folder})
  if(MINGW)
    list(APPEND args --compiler-runtime)
  endif()
  file(GLOB binaries ${folder}/*.exe ${folder}/app.dll)
  execute_process(COMMAND ${WINDEPLOYQT} ${args} ${binaries} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "windeployqt failed (${rc})")
  endif()
endif()

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${ROOT}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
message(STATUS "wrote ${ZIP}")
