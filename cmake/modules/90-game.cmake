# The game executable: the systems, the frame loop and the script runner over every module.
get_property(TB_LIBS GLOBAL PROPERTY TB_GAME_LIBS)
add_library(tb_game STATIC game/app.cpp game/script_runner.cpp game/scene_assembly.cpp game/systems.cpp
  game/window_factory.cpp)
tb_expose(tb_game game)
target_link_libraries(tb_game PUBLIC tb_core ${TB_LIBS})
add_executable(tideborne game/main.cpp)
target_link_libraries(tideborne PRIVATE tb_game)

if(TB_BUILD_TESTS)
  # Whole games run here, several under the sanitizers take minutes on two cores.
  tb_add_test(game_runner_test SOURCES tests/game/runner_test.cpp tests/game/modules_test.cpp LIBS tb_game TIMEOUT 900)
  target_compile_definitions(game_runner_test PRIVATE TB_GAME_EXE="$<TARGET_FILE:tideborne>" TB_TESTS_LINK_GAMEPLAY)
  add_dependencies(game_runner_test tideborne)
  # Modules whose whole-game tests play the executable too.
  foreach(t gameplay_building_test gameplay_stations_test gameplay_creatures_test gameplay_quests_test
          gameplay_ocean_test gameplay_items_test)
    if(TARGET ${t})
      target_compile_definitions(${t} PRIVATE TB_GAME_EXE="$<TARGET_FILE:tideborne>")
      add_dependencies(${t} tideborne)
      if(TB_SANITIZE)
        set_tests_properties(${t} PROPERTIES TIMEOUT 2700)
      else()
        set_tests_properties(${t} PROPERTIES TIMEOUT 900)
      endif()
    endif()
  endforeach()
endif()
