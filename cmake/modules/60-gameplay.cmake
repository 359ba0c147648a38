# The game's own subsystems: one library over the subsystem folders (they call each other as the game's rules
# say, so one library keeps the link simple), and one test program per folder over tests/<folder>/*_test.cpp.
set(TB_GAMEPLAY_DIRS items player building stations ocean creatures sky quests services feedback)
set(TB_GAMEPLAY_SOURCES "")
foreach(d ${TB_GAMEPLAY_DIRS})
  file(GLOB_RECURSE s CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${d}/*.cpp")
  list(APPEND TB_GAMEPLAY_SOURCES ${s})
endforeach()
get_property(TB_PLATFORM_LIBS GLOBAL PROPERTY TB_GAME_LIBS)
add_library(tb_gameplay STATIC ${TB_GAMEPLAY_SOURCES})
target_link_libraries(tb_gameplay PUBLIC tb_core pugixml::pugixml ${TB_PLATFORM_LIBS})
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_gameplay)

foreach(d ${TB_GAMEPLAY_DIRS})
  file(GLOB t CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${d}/*_test.cpp")
  if(t)
    tb_add_test(gameplay_${d}_test SOURCES ${t} LIBS tb_gameplay)
  endif()
endforeach()
