# Physics on Bullet behind platform/physics.h: rigid bodies, colliders, queries, trigger and contact events and
# the character controller, stepped in the fixed step.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
add_library(tb_physics STATIC
  platform/bullet/bullet_world.cpp platform/bullet/queries.cpp platform/bullet/controller.cpp
  platform/bullet/components.cpp platform/bullet/slab_trigger.cpp)
target_link_libraries(tb_physics PUBLIC tb_platform_base PRIVATE PkgConfig::BULLET)
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_physics)

file(GLOB TB_PHYSICS_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/physics/*_test.cpp")
if(TB_PHYSICS_TESTS)
  tb_add_test(physics_test SOURCES ${TB_PHYSICS_TESTS} LIBS tb_physics)
endif()
tb_add_bench(physics_bench SOURCES bench/physics_bench.cpp LIBS tb_physics)
