# Stages the Windows program folder and zips it with one top-level folder: the
# shape the self-update unpacks and copies over the program folder, so the
# release zip and the update package are the same file.
#
# cmake -D STAGE=dir -D ROOT=name -D FILES=a|b -D SYSTEM_LIBS=x|y -D WINDEPLOYQT=exe
#       -D MINGW=0|1 -D ZIP=out.zip -P make_zip.cmake
# Without windeployqt (a cross build): -D QT_PREFIX=dir -D RUNTIME_DIRS=a|b
#       -D OBJDUMP=exe copy Qt and the compiler's runtime by hand and check imports.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
foreach(var STAGE ROOT ZIP)
  if(NOT ${var})
    message(FATAL_ERROR "make_zip.cmake needs ${var}")
  endif()
endforeach()

foreach(var FILES SYSTEM_LIBS RUNTIME_DIRS)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()
list(REMOVE_DUPLICATES FILES)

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

if(NOT WINDEPLOYQT AND QT_PREFIX)
  # What windeployqt would put beside the program for these Qt modules.
  foreach(lib Core Gui Widgets Network PrintSupport Svg)
    if(EXISTS ${QT_PREFIX}/bin/Qt6${lib}.dll)
      file(COPY ${QT_PREFIX}/bin/Qt6${lib}.dll DESTINATION ${folder})
    endif()
  endforeach()
  # The offscreen platform serves motorsctl print, which lays papers out with no window.
  foreach(plugin platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle imageformats/qgif imageformats/qico
                 imageformats/qjpeg imageformats/qsvg iconengines/qsvgicon tls/qschannelbackend
                 tls/qcertonlybackend networkinformation/qnetworklistmanager)
    if(EXISTS ${QT_PREFIX}/plugins/${plugin}.dll)
      get_filename_component(kind ${plugin} DIRECTORY)
      file(COPY ${QT_PREFIX}/plugins/${plugin}.dll DESTINATION ${folder}/${kind})
    endif()
  endforeach()
  if(NOT EXISTS ${folder}/platforms/qwindows.dll)
    message(FATAL_ERROR "no Windows platform plugin in ${QT_PREFIX}/plugins")
  endif()
  # Every DLL a program file imports must be in the folder or be part of Windows;
  # the compiler's runtime is found in RUNTIME_DIRS.
  set(pending)
  file(GLOB_RECURSE pending ${folder}/*.exe ${folder}/*.dll)
  set(seen)
  while(pending)
    list(POP_FRONT pending bin)
    execute_process(COMMAND ${OBJDUMP} -p ${bin} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "could not read the imports of ${bin}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
    foreach(line IN LISTS names)
      string(REGEX REPLACE "DLL Name: " "" dll "${line}")
      string(STRIP "${dll}" dll)
      string(TOLOWER "${dll}" key)
      if(key IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${key})
      if(EXISTS ${folder}/${dll})
        continue()
      endif()
      set(found "")
      foreach(dir IN LISTS RUNTIME_DIRS)
        if(EXISTS ${dir}/${dll})
          set(found ${dir}/${dll})
          break()
        endif()
      endforeach()
      if(found)
        file(COPY ${found} DESTINATION ${folder})
        list(APPEND pending ${folder}/${dll})
      elseif(key MATCHES "^(api-ms-|ext-ms-)" OR key MATCHES "^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|winspool\\.drv|ws2_32|crypt32|bcrypt|ncrypt|secur32|dwmapi|uxtheme|imm32|winmm|version|netapi32|userenv|iphlpapi|dnsapi|shlwapi|setupapi|mpr|rpcrt4|dwrite|d3d9|d3d11|d3d12|dxgi|dcomp|msvcrt|ucrtbase|authz|wtsapi32|shcore|comctl32|cfgmgr32|wininet|winhttp|propsys|ntdll|powrprof|wsock32|normaliz|crypt32|dbghelp|oleacc|usp10|gdiplus|mscms|d2d1)\\.dll$" OR key STREQUAL "winspool.drv")
        continue()
      else()
        message(FATAL_ERROR "${bin} imports ${dll}, which is neither in the folder nor part of Windows")
      endif()
    endforeach()
  endwhile()
  # Qt finds its plugins beside the program; say so explicitly for clarity.
  file(WRITE ${folder}/qt.conf "[Paths]\nPlugins = .\n")
endif()

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${ROOT}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
message(STATUS "wrote ${ZIP}")
