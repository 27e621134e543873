# vemba_subsystem(NAME BASE ... CORE_LINKS ... UI_LINKS ...)
#
# Every subsystem folder becomes two static libraries:
#   vemba_<NAME>     the widget-free units (*.cpp), linking Qt6::Core only
#                    besides the libraries named in CORE_LINKS;
#   vemba_<NAME>_ui  the forms and widgets (*_dialog.cpp, *_form.cpp,
#                    *_widget.cpp, *_ui.cpp and anything under ui/), linking
#                    Qt6::Widgets and the libraries named in UI_LINKS.
# The files named after BASE are a third, vemba_<NAME>_base, which links
# no Qt at all (the program's launcher uses them before Qt is loaded);
# vemba_<NAME> links it.
# Files under modules/ are in neither: each is a module the program loads
# at run time, built by the folder's own CMakeLists.
# A layering mistake (a core unit including a widget header) then fails the
# build instead of creeping in.
function(vemba_subsystem NAME)
  cmake_parse_arguments(ARG "" "" "BASE;CORE_LINKS;UI_LINKS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(core_sources "")
  set(ui_sources "")
  set(base_sources "")
  foreach(f IN LISTS all_sources)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
    if(rel MATCHES "^modules/")
      continue()
    endif()
    string(REGEX REPLACE "\\.(cpp|h)$" "" unit ${rel})
    if("${unit}.cpp" IN_LIST ARG_BASE)
      list(APPEND base_sources ${f})
      continue()
    endif()
    if(rel MATCHES "^ui/" OR rel MATCHES "_(dialog|form|widget|ui)\\.(cpp|h)$" OR rel MATCHES "\\.qrc$")
      list(APPEND ui_sources ${f})
    else()
      list(APPEND core_sources ${f})
    endif()
  endforeach()

  add_library(vemba_${NAME} STATIC ${core_sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(vemba_${NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vemba_${NAME} PUBLIC Qt6::Core ${ARG_CORE_LINKS})
  if(base_sources)
    add_library(vemba_${NAME}_base STATIC ${base_sources})
    # Linked into the program library as well as the launcher.
    set_target_properties(vemba_${NAME}_base PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(vemba_${NAME}_base PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(vemba_${NAME}_base PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)
    target_link_libraries(vemba_${NAME} PUBLIC vemba_${NAME}_base)
  endif()

  add_library(vemba_${NAME}_ui STATIC ${ui_sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(vemba_${NAME}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vemba_${NAME}_ui PUBLIC vemba_${NAME} Qt6::Widgets ${ARG_UI_LINKS})
endfunction()

# vemba_program_library(NAME SOURCES...): a program library, everything the
# program is, loaded by a launcher (vemba_launcher) and entered through
# program_entry.h's entry. Only the entry is exported: the static libraries'
# symbols stay inside, so their calls bind within the library.
function(vemba_program_library NAME)
  add_library(${NAME} MODULE ${ARGN})
  set_target_properties(${NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${NAME} PRIVATE vemba_app)
  target_link_options(${NAME} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()

# vemba_test_program(NAME DIR LINKS ...): one GoogleTest program per test folder,
# each test case registered with CTest on its own so that they run in parallel.
function(vemba_test_program NAME DIR)
  cmake_parse_arguments(ARG "" "LABEL" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${DIR}/*.cpp ${DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${NAME} ${sources})
  target_link_libraries(${NAME} PRIVATE vemba_test_support ${ARG_LINKS})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  # Tests against real peers run several processes each (the peer, the
  # client, raw clients): let them take more of the parallel slots.
  set(slots 1)
  if(ARG_LABEL STREQUAL "e2e")
    set(slots 3)
  endif()
  # Where the tests find the program and the source tree's fixtures.
  target_compile_definitions(${NAME} PRIVATE VEMBA32_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             VEMBA32_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300 PROCESSORS ${slots})
endfunction()
