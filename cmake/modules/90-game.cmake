# The game executable: the scene assembly, the frame loop and the script runner over every module.
get_property(TB_LIBS GLOBAL PROPERTY TB_GAME_LIBS)
add_library(tb_game STATIC game/app.cpp game/script_runner.cpp game/scene_assembly.cpp game/systems.cpp
  game/items_assembly.cpp game/window_factory.cpp game/script_extensions.cpp
  game/desktop_controls.cpp game/crafting_assembly.cpp game/script_player.cpp game/script_sky.cpp
  game/script_ocean.cpp)
target_link_libraries(tb_game PUBLIC tb_core ${TB_LIBS})
add_executable(tideborne game/main.cpp)
target_link_libraries(tideborne PRIVATE tb_game)

if(TB_BUILD_TESTS)
  tb_add_test(game_runner_test SOURCES tests/game/runner_test.cpp LIBS tb_game)
  target_compile_definitions(game_runner_test PRIVATE TB_GAME_EXE="$<TARGET_FILE:tideborne>")
  add_dependencies(game_runner_test tideborne)
  tb_add_test(game_controls_test SOURCES tests/game/desktop_controls_test.cpp LIBS tb_game)
endif()
