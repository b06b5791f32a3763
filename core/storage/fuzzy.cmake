# The fuzzy matcher's pure part (tokens, bounded distance, scoring, order of hits), on ICU.
# Included by this folder's CMakeLists.txt; core_storage links core_fuzzy for fuzzy_search_media.
include_guard(GLOBAL)
find_package(ICU REQUIRED COMPONENTS uc)

add_library(core_fuzzy STATIC ${CMAKE_CURRENT_LIST_DIR}/src/fuzzy_match.cpp)
target_include_directories(core_fuzzy PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_compile_features(core_fuzzy PUBLIC cxx_std_20)
target_link_libraries(core_fuzzy PRIVATE ICU::uc kv_common)

kv_add_test(fuzzy_match_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/fuzzy_match_test.cpp
  LIBS core_fuzzy core_storage PkgConfig::SQLITE3)
