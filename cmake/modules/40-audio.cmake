# Audio: clips synthesised from assets/sounds, sound sources and one-shots on OpenAL Soft, with null and
# recording backends for headless runs and tests.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)

add_library(tb_audio STATIC
  platform/openal/audio_system.cpp platform/openal/openal_backend.cpp platform/openal/sound_synth.cpp)
target_link_libraries(tb_audio PUBLIC tb_platform_base PRIVATE PkgConfig::OPENAL Threads::Threads)
# Every start synthesises the whole bank; keep that quick in debug builds too.
set_source_files_properties(platform/openal/sound_synth.cpp PROPERTIES COMPILE_OPTIONS "-O2")
set_property(GLOBAL APPEND PROPERTY TB_GAME_LIBS tb_audio)

# Renders every clip to WAV (and a spectrogram picture) and prints its levels: for listening and tuning.
find_package(PNG REQUIRED)
add_executable(sound_render tools/sound_render.cpp)
target_link_libraries(sound_render PRIVATE tb_audio PNG::PNG)

tb_add_test(audio_test SOURCES tests/audio/audio_test.cpp tests/audio/sound_bank_test.cpp LIBS tb_audio TIMEOUT 60)
