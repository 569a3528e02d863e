# Helpers shared by every folder's CMakeLists.
#
# Logic libraries (base, app, profile, physics, simulation, fit, fit_tools,
# activity, platform, and the velkora_logic umbrella) must never see Qt:
# velkora_logic_library() records them, and velkora_check_logic_has_no_qt()
# fails the configure step when one of them links a Qt target, directly or
# through another library. velkora_check_layers() fails it when an #include
# reaches a library the including one does not link, or the links form a
# cycle.

set_property(GLOBAL PROPERTY VELKORA_LOGIC_LIBRARIES "")

# velkora_library(name dir): a static library of the folder's sources; every
# library is one folder and every folder one library.
function(velkora_library name dir)
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
  else()
    # Folder without sources yet: keep the target so others can link it.
    add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

function(velkora_logic_library name dir)
  velkora_library(${name} ${dir})
  set_property(GLOBAL APPEND PROPERTY VELKORA_LOGIC_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY VELKORA_LOGIC_FOLDERS ${dir})
  set_property(GLOBAL PROPERTY VELKORA_FOLDER_OWNER_${dir} ${name})
endfunction()

# The logic libraries a library links, directly or through others.
function(_velkora_logic_closure lib out)
  get_property(_libs GLOBAL PROPERTY VELKORA_LOGIC_LIBRARIES)
  set(_seen "")
  get_target_property(_queue ${lib} LINK_LIBRARIES)
  if(NOT _queue)
    set(_queue "")
  endif()
  while(_queue)
    list(POP_FRONT _queue _t)
    if(_t IN_LIST _seen OR NOT _t IN_LIST _libs)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_next ${_t} LINK_LIBRARIES)
    if(_next)
      list(APPEND _queue ${_next})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Fails the configure step when a logic library depends on itself through its
# links, or when a source or header includes a header of a library its own
# library does not link (directly or through others). A file belongs to the
# library of its folder.
function(velkora_check_layers)
  get_property(_libs GLOBAL PROPERTY VELKORA_LOGIC_LIBRARIES)
  get_property(_folders GLOBAL PROPERTY VELKORA_LOGIC_FOLDERS)
  set(_src ${CMAKE_SOURCE_DIR}/src)
  set(_bad "")
  set(_files "")
  foreach(_lib IN LISTS _libs)
    _velkora_logic_closure(${_lib} _closure_${_lib})
    if(_lib IN_LIST _closure_${_lib})
      list(APPEND _bad "${_lib} depends on itself through its links")
    endif()
  endforeach()
  foreach(_f IN LISTS _folders)
    file(GLOB _headers RELATIVE ${_src} ${_src}/${_f}/*.h ${_src}/${_f}/*.cpp)
    list(APPEND _files ${_headers})
  endforeach()
  list(REMOVE_DUPLICATES _files)
  foreach(_file IN LISTS _files)
    _velkora_file_owner(${_file} _owner)
    if(NOT _owner)
      continue()
    endif()
    file(STRINGS ${_src}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _inc "${_line}")
      if(NOT EXISTS ${_src}/${_inc})
        continue()
      endif()
      _velkora_file_owner(${_inc} _used)
      if(NOT _used OR _used STREQUAL _owner OR _used IN_LIST _closure_${_owner})
        continue()
      endif()
      list(APPEND _bad "${_file} (${_owner}) includes ${_inc} (${_used})")
    endforeach()
  endforeach()
  if(_bad)
    list(JOIN _bad "\n  " _text)
    message(FATAL_ERROR "the logic libraries break their layers:\n  ${_text}\n"
      "Link the library that is needed in src/CMakeLists.txt if the dependency is "
      "meant (without a cycle), or move the code to the layer that owns it.")
  endif()
  message(STATUS "logic libraries keep their layers")
endfunction()

# Owner of a file under src/: the library of its folder; empty outside the
# logic.
macro(_velkora_file_owner file out)
  get_filename_component(_fo_dir ${file} DIRECTORY)
  get_property(${out} GLOBAL PROPERTY VELKORA_FOLDER_OWNER_${_fo_dir})
endmacro()

function(_velkora_collect_links target out)
  get_target_property(_links ${target} LINK_LIBRARIES)
  set(_all "")
  if(_links)
    foreach(_l IN LISTS _links)
      list(APPEND _all ${_l})
    endforeach()
  endif()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

function(velkora_check_logic_has_no_qt)
  get_property(_libs GLOBAL PROPERTY VELKORA_LOGIC_LIBRARIES)
  foreach(_lib IN LISTS _libs)
    set(_seen "")
    set(_queue ${_lib})
    while(_queue)
      list(POP_FRONT _queue _t)
      if(_t IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_t})
      if(_t MATCHES "^Qt[0-9]*::" OR _t MATCHES "velkora_desktop" OR _t MATCHES "velkora_views")
        message(FATAL_ERROR "logic library ${_lib} links ${_t}; logic must not depend on Qt")
      endif()
      if(TARGET ${_t})
        _velkora_collect_links(${_t} _next)
        list(APPEND _queue ${_next})
      endif()
    endwhile()
  endforeach()
endfunction()

# Options for the test programs' own sources, after the build type's: the
# sanitizer presets compile them at -O1 (the code under test keeps its -O2;
# the tests' assertion-heavy bodies gain nothing from optimisation and cost
# the most to compile).
set(VELKORA_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the test programs")

# One GoogleTest executable per test folder.
# The real FIT files the tests read when the folder exists (a work tree kept
# elsewhere names it on the configure line).
set(VELKORA_FIT_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/fit-corpus" CACHE PATH "Folder of the real FIT files for the tests")

function(velkora_test_folder name dir)
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main
    nlohmann_json::nlohmann_json)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE
    VELKORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELKORA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELKORA_FIT_CORPUS_DIR="${VELKORA_FIT_CORPUS_DIR}")
  target_compile_options(${name} PRIVATE ${VELKORA_TEST_COMPILE_OPTIONS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
