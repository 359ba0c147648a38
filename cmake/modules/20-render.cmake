# Window, rendering and input: SDL2 + OpenGL 3.3 core (libepoxy), PNG screenshots (libpng).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)

add_library(tb_render STATIC
  platform/render.cpp platform/render_mesh.cpp
  platform/sdl_gl/gl_window.cpp platform/sdl_gl/gl_renderer.cpp platform/sdl_gl/gl_shaders.cpp
  platform/sdl_gl/input_sdl.cpp)
target_link_libraries(tb_render PUBLIC tb_platform_base PRIVATE PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::LIBPNG)
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_render)

# The first visible scene with fixed-hour stand-ins, for previews and render tests (the game's own scene is
# the modules'): tools/render_view [--hour H] [--screenshot F --at-frame N]. tb_stand_ins is made with the
# gameplay library (cmake/modules/60-gameplay.cmake); CMake resolves the name when it generates.
add_executable(render_view tools/render_view.cpp)
target_include_directories(render_view PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(render_view PRIVATE tb_stand_ins)
# One model, or the hand holding a tool, under the sky: tools/model_view --model NAME | --hold TOOL.
add_executable(model_view tools/model_view.cpp)
target_include_directories(model_view PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(model_view PRIVATE tb_stand_ins)

tb_add_test(render_test
  SOURCES tests/render/mesh_material_test.cpp
  LIBS tb_render)
tb_add_test(render_window_test
  SOURCES tests/render/window_test.cpp tests/render/xvfb.cpp
  LIBS tb_stand_ins
  LABELS xvfb TIMEOUT 240)
if(TB_BUILD_BENCH)
  add_executable(render_bench bench/render_bench.cpp tests/render/xvfb.cpp)
  target_include_directories(render_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(render_bench PRIVATE tb_stand_ins)
endif()
