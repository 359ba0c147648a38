# Navigation: the mesh baked with Recast from the islands' walkable geometry (cached in the data folder), Detour
# queries, and agents walking their corridors.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)

add_library(tb_navigation STATIC
  platform/recast/nav_mesh.cpp platform/recast/nav_cache.cpp platform/recast/nav_agents.cpp)
target_include_directories(tb_navigation SYSTEM PRIVATE ${RECAST_INCLUDE_DIR})
target_link_libraries(tb_navigation PUBLIC tb_platform_base PRIVATE ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB} Threads::Threads)
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_navigation)

tb_add_test(navigation_test SOURCES tests/navigation/navigation_test.cpp LIBS tb_navigation TIMEOUT 60)
tb_add_bench(nav_bench SOURCES bench/nav_bench.cpp LIBS tb_navigation)

# A libFuzzer harness for the mesh cache reader (clang only): nav_cache_fuzz fuzz/corpus/nav_cache
if(CMAKE_CXX_COMPILER_ID MATCHES Clang)
  add_executable(nav_cache_fuzz fuzz/nav_cache_fuzz.cpp platform/recast/nav_cache.cpp)
  target_include_directories(nav_cache_fuzz SYSTEM PRIVATE ${RECAST_INCLUDE_DIR})
  # Headers only from the rest: the reader needs nothing compiled but itself and Detour.
  foreach(lib tb_core tb_platform_base)
    target_include_directories(nav_cache_fuzz PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(nav_cache_fuzz PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  target_link_libraries(nav_cache_fuzz PRIVATE ${DETOUR_LIB})
  target_compile_options(nav_cache_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(nav_cache_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
