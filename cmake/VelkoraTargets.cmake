# Helpers shared by every folder's CMakeLists.
#
# Logic libraries (app, profile, physics, simulation, fit, fit_tools, activity)
# must never see Qt: velkora_logic_library() records them, and
# velkora_check_logic_has_no_qt() fails the configure step when one of them
# links a Qt target, directly or through another library.

set_property(GLOBAL PROPERTY VELKORA_LOGIC_LIBRARIES "")

# velkora_library(name dir [EXCLUDE file.cpp...]): a static library of the
# folder's sources, less the excluded ones (built into a library of their own).
function(velkora_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "" "EXCLUDE")
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(_x IN LISTS _arg_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "/${_x}$")
  endforeach()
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
endfunction()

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
      if(_t MATCHES "^Qt[0-9]*::" OR _t MATCHES "velkora_platform_qt" OR _t MATCHES "velkora_views")
        message(FATAL_ERROR "logic library ${_lib} links ${_t}; logic must not depend on Qt")
      endif()
      if(TARGET ${_t})
        _velkora_collect_links(${_t} _next)
        list(APPEND _queue ${_next})
      endif()
    endwhile()
  endforeach()
endfunction()

# One GoogleTest executable per test folder.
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
    VELKORA_FIT_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/fit-corpus")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
