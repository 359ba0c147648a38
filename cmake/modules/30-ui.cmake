# The interface: canvases, rect transforms, graphics, pointer events, text (FreeType + HarfBuzz through
# fontconfig) and pictures drawn in code.
pkg_check_modules(TB_UI_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz fontconfig)
add_library(tb_ui STATIC
  platform/ui/atlas.cpp platform/ui/font_engine.cpp platform/ui/pictures.cpp platform/ui/rect_transform.cpp
  platform/ui/graphics.cpp platform/ui/controls.cpp platform/ui/ui_system.cpp platform/ui/scroll_rect.cpp
  platform/ui/layout.cpp)
target_link_libraries(tb_ui PUBLIC tb_platform_base PRIVATE PkgConfig::TB_UI_DEPS)
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_ui)

find_package(PNG)
if(PNG_FOUND)
  # Draws a draw list into a PNG with a small software rasteriser, to look at text and icons.
  add_executable(ui_preview tools/ui_preview.cpp tests/ui/soft_raster.cpp)
  target_include_directories(ui_preview PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(ui_preview PRIVATE tb_gameplay PNG::PNG)
endif()

tb_add_test(ui_test
  SOURCES tests/ui/pointer_test.cpp tests/ui/layout_test.cpp tests/ui/text_test.cpp tests/ui/pictures_test.cpp
          tests/ui/draw_test.cpp tests/ui/soft_raster.cpp tests/ui/language_panel.cpp tests/ui/layout_data_test.cpp
  LIBS tb_ui tb_gameplay)

# The interface drawn by the real renderer in a window under a private Xvfb.
if(TRUE)
  tb_add_test(ui_window_test
    SOURCES tests/ui/window_test.cpp tests/ui/language_panel.cpp tests/render/xvfb.cpp
    LIBS tb_ui tb_stand_ins
    LABELS xvfb TIMEOUT 120)
endif()
