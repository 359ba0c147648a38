# Platform services: web GET (libcurl), local notifications (libnotify), the local rewarded-video service and
# social SDK, and the device's system facts (language, identifier, pause and quit).
find_package(CURL REQUIRED)
pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)

add_library(tb_services STATIC
  platform/curl/web.cpp platform/curl/curl_backend.cpp
  platform/notify/notification_center.cpp platform/notify/libnotify_sink.cpp
  platform/ads/rewarded_video.cpp platform/ads/video_clip.cpp platform/ads/social_sdk.cpp
  platform/system.cpp)
target_link_libraries(tb_services PUBLIC tb_platform_base PRIVATE CURL::libcurl PkgConfig::LIBNOTIFY Threads::Threads)
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_services)

# The rewarded video's full-screen panel, on the interface toolkit (the service itself needs no interface).
add_library(tb_ads_panel STATIC platform/ads/rewarded_panel.cpp)
target_link_libraries(tb_ads_panel PUBLIC tb_services tb_ui)
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_ads_panel)

# The tests sit one folder down so that the game's services tests (tests/services/*_test.cpp) stay apart.
if(TB_BUILD_TESTS)
  find_package(OpenSSL REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  tb_add_test(platform_services_test
    SOURCES tests/services/platform/web_test.cpp tests/services/platform/notifications_test.cpp tests/services/platform/ads_test.cpp
            tests/services/platform/system_test.cpp tests/services/platform/files_test.cpp
            tests/services/platform/rewarded_panel_test.cpp
    LIBS tb_services tb_ads_panel tb_ui PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads
    TIMEOUT 60)
  # The panel drawn by the real renderer under a private Xvfb; it keeps rewarded_panel.png in the build folder.
  if(TRUE)
    tb_add_test(rewarded_panel_window_test
      SOURCES tests/services/platform/rewarded_panel_window_test.cpp tests/render/xvfb.cpp
      LIBS tb_ads_panel tb_stand_ins
      LABELS xvfb TIMEOUT 120)
  endif()
endif()
