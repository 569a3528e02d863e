# Fails when a logic folder includes a Qt header or the Qt platform layer.
set(_folders base app profile physics simulation fit fit_tools activity platform platform/headless cli)
set(_bad "")
foreach(_f IN LISTS _folders)
  file(GLOB _files ${SOURCE_DIR}/src/${_f}/*.h ${SOURCE_DIR}/src/${_f}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|Qt|platform/qt/|views/)")
    # The graph and season chart geometries are the plain C++ units of views/
    # (their own library, checked for Qt links at configure time).
    list(FILTER _lines EXCLUDE REGEX "\"views/(graph_geometry|chart|season_chart|ride_chart)\\.h\"")
    if(_lines)
      list(APPEND _bad "${_file}: ${_lines}")
    endif()
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "logic sources include Qt:\n${_bad}")
endif()
message(STATUS "no Qt includes in the logic folders")
