# nw_add_subsystem(<target> [GUI] [DEPS <targets>...])
# Builds one static library from every .cpp below the calling folder.
# Core libraries get only the src/ include root: no Qt include path reaches
# them, so a GUI header cannot be included by accident.
set(NW_WARNINGS -Wall -Wextra)
# The test build makes every warning an error (scripts/test.sh sets it).
option(NW_WERROR "Treat compiler warnings as errors" OFF)
if(NW_WERROR)
  list(APPEND NW_WARNINGS -Werror)
endif()

function(nw_add_subsystem target)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A subsystem may hold only headers while it is being built up.
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${target}_anchor.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// keeps the library non-empty\n")
  endif()
  add_library(${target} STATIC ${sources} ${anchor})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${NW_WARNINGS})
  target_link_libraries(${target} PUBLIC Threads::Threads ${ARG_DEPS})
  if(ARG_GUI)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PUBLIC Qt6::Widgets)
  endif()
endfunction()
