# Animation: keyframed clips from assets/animations, the legacy clip player and the two-state animator.
add_library(tb_animation STATIC platform/anim/animation.cpp platform/anim/clip_io.cpp)
target_link_libraries(tb_animation PUBLIC tb_platform_base)
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_animation)

tb_add_test(animation_test SOURCES tests/animation/animation_test.cpp LIBS tb_animation TIMEOUT 60)
