# The Get home and link analysis: their rules, and the screens' models against the real core.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
kv_add_test(get_screens_rules_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_entry_rules_test.cpp ${CMAKE_CURRENT_LIST_DIR}/analysis_rules_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/playlist_choice_test.cpp
  LIBS kv_downloads LABELS ui)

add_executable(get_screens_core_tests ${CMAKE_CURRENT_LIST_DIR}/get_screens_core_test.cpp
  ${PROJECT_SOURCE_DIR}/ui/features/library/tests/library_main.cpp)
target_link_libraries(get_screens_core_tests PRIVATE kv_downloads kv_test_http_server Qt6::Quick Qt6::Test GTest::gtest)
target_include_directories(get_screens_core_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui/core_client/tests)
target_compile_definitions(get_screens_core_tests PRIVATE KV_BRIDGE_LIBRARY="$<TARGET_FILE:kestova_bridge>")
add_dependencies(get_screens_core_tests kestova_bridge)
gtest_discover_tests(get_screens_core_tests PROPERTIES LABELS "ui;integration"
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTOVA_BACKTRACE=0" DISCOVERY_TIMEOUT 30)

# The Get home's field: keys and focus, in a window.
add_executable(get_home_view_tests ${CMAKE_CURRENT_LIST_DIR}/get_home_view_test.cpp
  ${PROJECT_SOURCE_DIR}/ui/features/library/tests/library_main.cpp)
target_link_libraries(get_home_view_tests PRIVATE kv_downloads kv_downloadsplugin kv_shellplugin kv_viewsplugin
  kv_controlsplugin kv_coversplugin kv_designplugin kv_stateplugin kv_l10nplugin kv_routerplugin Qt6::Quick Qt6::Test GTest::gtest)
target_include_directories(get_home_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui/core_client/tests)
target_compile_definitions(get_home_view_tests PRIVATE KV_BRIDGE_LIBRARY="$<TARGET_FILE:kestova_bridge>")
add_dependencies(get_home_view_tests kestova_bridge)
gtest_discover_tests(get_home_view_tests PROPERTIES LABELS "ui;integration"
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTOVA_BACKTRACE=0" DISCOVERY_TIMEOUT 30)
