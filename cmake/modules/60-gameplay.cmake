# The game's own subsystems. A subsystem is a top-level folder with a module file named after it
# (sky/sky_module.cpp): every such folder is found here, its sources go into tb_gameplay (they call each other
# as the game's rules say, so one library keeps the link simple), its module is registered with the game, and
# tests/<folder>/*_test.cpp become the test program gameplay_<folder>_test.
file(GLOB TB_MODULE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/*/*_module.cpp")
set(TB_GAMEPLAY_DIRS "")
foreach(f ${TB_MODULE_FILES})
  get_filename_component(dir "${f}" DIRECTORY)
  get_filename_component(d "${dir}" NAME)
  get_filename_component(n "${f}" NAME_WE)
  if(n STREQUAL "${d}_module")
    list(APPEND TB_GAMEPLAY_DIRS ${d})
  endif()
endforeach()
list(SORT TB_GAMEPLAY_DIRS)

# A subsystem may hold more than one module (ocean/fishing_module.cpp beside ocean/ocean_module.cpp) when a part of
# it must build after other subsystems. Modules register in the order of their names.
set(TB_GAMEPLAY_SOURCES "")
set(TB_GAMEPLAY_MODULES "")
foreach(d ${TB_GAMEPLAY_DIRS})
  file(GLOB_RECURSE s CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${d}/*.cpp")
  list(APPEND TB_GAMEPLAY_SOURCES ${s})
  file(GLOB m CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${d}/*_module.cpp")
  foreach(f ${m})
    get_filename_component(n "${f}" NAME_WE)
    string(REGEX REPLACE "_module$" "" n "${n}")
    list(APPEND TB_GAMEPLAY_MODULES ${n})
  endforeach()
endforeach()
list(SORT TB_GAMEPLAY_MODULES)
set(decls "")
set(calls "")
foreach(n ${TB_GAMEPLAY_MODULES})
  string(APPEND decls "void RegisterModule_${n}(ModuleRegistry&);\n")
  string(APPEND calls "    RegisterModule_${n}(registry);\n")
endforeach()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/gameplay_modules.cpp" CONTENT
"// Made by cmake/modules/60-gameplay.cmake from the module files found in the source tree.
#include \"core/game_module.h\"

namespace tb {
${decls}
void RegisterGameplayModules(ModuleRegistry& registry) {
${calls}}

}  // namespace tb
" @ONLY)

get_property(TB_PLATFORM_LIBS GLOBAL PROPERTY TB_GAME_LIBS)
add_library(tb_gameplay STATIC ${TB_GAMEPLAY_SOURCES} "${CMAKE_BINARY_DIR}/generated/gameplay_modules.cpp")
tb_expose(tb_gameplay ${TB_GAMEPLAY_DIRS})
target_link_libraries(tb_gameplay PUBLIC tb_core pugixml::pugixml ${TB_PLATFORM_LIBS})
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_gameplay)

foreach(d ${TB_GAMEPLAY_DIRS})
  file(GLOB t CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${d}/*_test.cpp")
  if(t)
    tb_add_test(gameplay_${d}_test SOURCES ${t} LIBS tb_gameplay)
    if(TARGET gameplay_${d}_test)
      target_compile_definitions(gameplay_${d}_test PRIVATE TB_TESTS_LINK_GAMEPLAY)
    endif()
  endif()
endforeach()
# The daily gift's tests answer as the time service on a loopback server.
if(TARGET gameplay_quests_test AND TARGET PkgConfig::HTTPLIB)
  target_link_libraries(gameplay_quests_test PRIVATE PkgConfig::HTTPLIB)
endif()

tb_add_bench(model_icon_bench SOURCES bench/model_icon_bench.cpp LIBS tb_gameplay)
tb_add_bench(structure_save_bench SOURCES bench/structure_save_bench.cpp LIBS tb_gameplay)
tb_add_bench(building_preview_bench SOURCES bench/building_preview_bench.cpp LIBS tb_gameplay)
tb_add_bench(island_bench SOURCES bench/island_bench.cpp LIBS tb_gameplay)

# Stand-ins for previews and render tests (never part of the game).
add_library(tb_stand_ins STATIC tools/stand_ins.cpp)
tb_expose(tb_stand_ins tools)
target_link_libraries(tb_stand_ins PUBLIC tb_gameplay)
