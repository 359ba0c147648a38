# The stress scene: the whole game headless, driven frame by frame, and the game executable's start-up.
if(TB_BUILD_BENCH)
  tb_add_bench(stress_bench SOURCES bench/stress_bench.cpp LIBS tb_game)
  target_compile_definitions(stress_bench PRIVATE TB_GAME_EXE="$<TARGET_FILE:tideborne>")
  add_dependencies(stress_bench tideborne)
endif()
