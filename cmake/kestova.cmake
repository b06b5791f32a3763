# kv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest program; every test in it is registered with CTest.
include(GoogleTest OPTIONAL)

# The environment of a test program that draws a window through Mesa's OpenGL driver. Under the
# debug preset's LeakSanitizer that driver leaves a few blocks it never frees, and it is unloaded
# with the application before the check, so they can be neither named nor suppressed: the check
# is off for these programs alone.
set(KV_GL_WINDOW_ENV "ASAN_OPTIONS=detect_leaks=0")

function(kv_add_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # Error texts are compared exactly; back traces (on after initApp) would append to them.
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "KESTOVA_BACKTRACE=0" DISCOVERY_TIMEOUT 30)
  # Labels go on afterwards: a list of several would break the pairs of the property list above.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake" CONTENT
       "foreach(_t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${_t}\" PROPERTIES LABELS \"${T_LABELS}\")\nendforeach()\n")
endfunction()

# kv_add_session_bus_test(<name> SOURCES <files...> LIBS <targets...> [NO_BUS <gtest filter>]
#                         [LABELS <labels...>])
# One GoogleTest program for services on the session bus, run as one CTest entry on a private bus
# of its own (dbus-run-session). The tests matching NO_BUS run instead in a second entry, where
# the session bus address leads nowhere.
function(kv_add_session_bus_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NO_BUS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS integration)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(_filter)
  if(T_NO_BUS)
    set(_filter "--gtest_filter=-${T_NO_BUS}")
    add_test(NAME ${name}_no_bus COMMAND ${name} "--gtest_filter=${T_NO_BUS}")
    set_tests_properties(${name}_no_bus PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT
                         "KESTOVA_BACKTRACE=0;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kestova-session-bus")
  endif()
  add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${name}> ${_filter})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "KESTOVA_BACKTRACE=0")
endfunction()

# kv_qml_bytecode_only(<qml module target>)
# The module's QML is compiled to byte code at build time but gets no compiled C++ bindings: it
# runs in the interpreter as uncompiled QML would (Qt 6.4's compiled bindings mis-read some of
# these views, e.g. a property of an item held in a var), without parsing and compiling every
# file again at each start.
function(kv_qml_bytecode_only target)
  set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
endfunction()
