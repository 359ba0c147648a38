# Tests and benchmarks of core/.
tb_add_test(core_test
  SOURCES tests/core/math_test.cpp tests/core/scene_test.cpp tests/core/routine_test.cpp
          tests/core/prefs_store_test.cpp tests/core/helpers_test.cpp
  LIBS tb_platform_base)
tb_add_bench(prefs_bench SOURCES bench/prefs_bench.cpp LIBS tb_platform_base)
tb_add_bench(scene_bench SOURCES bench/scene_bench.cpp LIBS tb_core)
