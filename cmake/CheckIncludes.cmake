# Fails when a file reaches past its target's include roots: a quoted include that climbs with "..",
# in a window-free target (WINDOW_FREE=ON) any Qt module beyond Qt Core, and any quoted include of a
# header named in FORBIDDEN (a Linux service including the emulation).
# cmake -DFILES=a.cpp;b.h -DWINDOW_FREE=ON|OFF [-DFORBIDDEN=A.h;B.h] -DSTAMP=file -P CheckIncludes.cmake
cmake_minimum_required(VERSION 3.25)
set(bad "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
      list(APPEND bad "${file}: ${line}")
    elseif(WINDOW_FREE AND line MATCHES "#[ \t]*include[ \t]*<(Qt(Gui|Widgets|PrintSupport|DBus)/|ui_)")
      list(APPEND bad "${file}: ${line} (window-free code)")
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"" AND CMAKE_MATCH_1 IN_LIST FORBIDDEN)
      list(APPEND bad "${file}: ${line} (a Linux service includes the emulation)")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "Includes outside the layer:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
