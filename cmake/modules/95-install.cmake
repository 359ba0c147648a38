# Installing: `cmake --install build [--prefix DIR]` puts the game in bin/, its data in share/tideborne/assets
# (where the game looks first, from its own place), and a launcher with an icon where desktops look for them.
include(GNUInstallDirs)
install(TARGETS tideborne RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The launcher's own files are not game data.
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION ${CMAKE_INSTALL_DATADIR}/tideborne/assets
  PATTERN desktop EXCLUDE)
install(FILES "${CMAKE_SOURCE_DIR}/assets/desktop/tideborne.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon is painted at build time from the game's own pictures (tools/desktop_icon.cpp).
if(TARGET ui_preview AND NOT TB_FUZZ)
  add_executable(desktop_icon tools/desktop_icon.cpp tests/ui/soft_raster.cpp)
  target_include_directories(desktop_icon PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(desktop_icon PRIVATE tb_gameplay)
  set(tb_icon "${CMAKE_BINARY_DIR}/desktop/tideborne.png")
  add_custom_command(OUTPUT "${tb_icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/desktop"
    # A sanitizer build's leak report at exit (font and picture caches kept for the process) must not fail it.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TIDEBORNE_ASSETS=${CMAKE_SOURCE_DIR}/assets
            $<TARGET_FILE:desktop_icon> "${tb_icon}" 256
    DEPENDS desktop_icon "${CMAKE_SOURCE_DIR}/assets/items/icons.json" "${CMAKE_SOURCE_DIR}/assets/palette.json"
    COMMENT "Painting the desktop icon")
  add_custom_target(desktop_icon_png ALL DEPENDS "${tb_icon}")
  install(FILES "${tb_icon}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
else()
  message(STATUS "libpng not found: the install has no launcher icon")
endif()

if(TB_BUILD_TESTS)
  # Saves on a full disk and in a read-only folder (a tmpfs of the test's own; skipped where mounting is refused).
  tb_add_test(tools_save_failure_test SOURCES tests/tools/save_failure_test.cpp TIMEOUT 300)
  target_compile_definitions(tools_save_failure_test PRIVATE TB_GAME_EXE="$<TARGET_FILE:tideborne>")
  add_dependencies(tools_save_failure_test tideborne)

  # The game killed at random moments while it saves; a short run of the full harness (tools/crash_harness.sh).
  set(tb_delay 1.3)
  set(tb_kills 20)
  set(tb_torn_delay 3)
  if(TB_SANITIZE OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    # Instrumented starts take seconds: the kills must still reach the saves, and the run stay near 2 minutes.
    set(tb_delay 3.5)
    set(tb_kills 14)
    set(tb_torn_delay 6)
  endif()
  add_test(NAME tools_crash_harness_short
    COMMAND bash "${CMAKE_SOURCE_DIR}/tools/crash_harness.sh" --kills ${tb_kills} --seed 11 --max-delay ${tb_delay}
            --game $<TARGET_FILE:tideborne>)
  # The same harness over saves torn on purpose (replaced in place, half at a time) must catch them.
  add_test(NAME tools_crash_harness_sees_torn_writes
    COMMAND bash "${CMAKE_SOURCE_DIR}/tools/crash_harness.sh" --torn-writes --kills 16 --seed 11
            --max-delay ${tb_torn_delay} --game $<TARGET_FILE:tideborne>)
  # The quest bot plays a new game through its first stretch, quests 0 to 6. Only optimised builds play the same game:
  # an instrumented one rounds the physics otherwise and its bot meets other throws.
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TB_SANITIZE)
    add_test(NAME tools_quest_bot_first_stretch
      COMMAND bash "${CMAKE_SOURCE_DIR}/tools/quest_bot.sh" --to-quest 7 --game $<TARGET_FILE:tideborne>)
    set_tests_properties(tools_quest_bot_first_stretch PROPERTIES TIMEOUT 900 LABELS tools)
  endif()
  # An install into a fresh prefix, the installed game started headless from another folder.
  add_test(NAME tools_install_test
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/tools/install_test.sh" "${CMAKE_BINARY_DIR}")
  set_tests_properties(tools_crash_harness_short tools_crash_harness_sees_torn_writes tools_install_test PROPERTIES
    TIMEOUT 600 LABELS tools)
  if(TB_SANITIZE)
    set_tests_properties(tools_crash_harness_short tools_crash_harness_sees_torn_writes tools_install_test PROPERTIES
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp")
  endif()
endif()

# Inputs the fuzzers found faults with, replayed through the readers that failed.
tb_add_test(tools_fuzz_regressions_test SOURCES tests/tools/fuzz_regressions_test.cpp LIBS tb_gameplay)
