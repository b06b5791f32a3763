# Media-request classification for the embedded browser's candidate lists.
add_library(core_media_requests STATIC ${CMAKE_CURRENT_LIST_DIR}/src/media_requests.cpp)
target_include_directories(core_media_requests PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(core_media_requests PUBLIC kv_common)

kv_add_test(core_media_requests_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/media_requests_test.cpp
  LIBS core_media_requests)
