# Test plumbing shared by the native and the cross builds.
#
# Native: GoogleTest from Debian, each test case discovered on its own.
# Cross: GoogleTest built from Debian's source with the cross compiler; every Win32 test
# program runs under Wine through CMAKE_CROSSCOMPILING_EMULATOR, inside a private session
# (virtual display and prefix in the build tree) that the wine fixture starts and stops.

if(WIN32)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  set(TARNQUIL_WINE_SESSION ${CMAKE_BINARY_DIR}/wine-session)
  configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-exec.sh.in ${CMAKE_BINARY_DIR}/wine-exec.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-exec.sh)

  add_test(NAME wine_session_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh start ${TARNQUIL_WINE_SESSION}
                   ${TARNQUIL_WINE_LOADER} $<TARGET_FILE:WineKeepAlive>)
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  add_test(NAME wine_session_stop
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh stop ${TARNQUIL_WINE_SESSION})
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# A GoogleTest program: natively each case is its own CTest test; under Wine the program is
# one test, since every discovery run would cost a Wine start.
#   tarnquil_add_gtest(target [FIXTURES name...])   the CTest fixtures every case needs
function(tarnquil_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FIXTURES")
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target})
    set(fixtures wine ${arg_FIXTURES})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED "${fixtures}" TIMEOUT 600)
  elseif(arg_FIXTURES)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# A Win32 test that drives windows on the shared virtual display: such tests take turns,
# because focus and keyboard input belong to the whole display.
function(tarnquil_add_desktop_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK desktop TIMEOUT 900)
endfunction()

function(tarnquil_link_gtest target)
  if(WIN32)
    target_link_libraries(${target} PRIVATE gtest gtest_main gmock)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
endfunction()
