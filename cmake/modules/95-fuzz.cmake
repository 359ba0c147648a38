# Fuzzing (TB_FUZZ, clang only): every fuzz/*_fuzz.cpp becomes a libFuzzer program in <build>/fuzz/. The whole
# project's code is built with coverage (fuzzer-no-link) and the sanitizers, so the fuzzer is guided through the
# code under test and a fault anywhere in it stops the run, not only one in the harness.
#
# A harness names the libraries it links with one line:   // fuzz-libs: tb_core tb_gameplay
# Its seed corpus is fuzz/corpus/<name>/, the name being the file's without "_fuzz.cpp". tools/fuzz.sh builds
# the "fuzz" target and runs each program over a copy of its corpus.
#
# This module sorts after every other one, so all of the project's targets exist when it runs.
if(NOT TB_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TB_FUZZ needs clang (CC=clang CXX=clang++); tools/fuzz.sh configures one")
endif()

# Undefined behaviour stops the run as a crash would; a report that carries on would pass unnoticed.
set(TB_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

get_property(tb_fuzz_targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
foreach(t ${tb_fuzz_targets})
  get_target_property(type ${t} TYPE)
  if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link ${TB_FUZZ_SANITIZERS})
  endif()
  # The game and tool programs still link in this build (the sanitizer runtimes carry the coverage hooks).
  if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    target_link_options(${t} PRIVATE ${TB_FUZZ_SANITIZERS})
  endif()
endforeach()

add_custom_target(fuzz)
file(GLOB tb_fuzz_harnesses CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp")
foreach(src ${tb_fuzz_harnesses})
  get_filename_component(name "${src}" NAME_WE)
  if(TARGET ${name})
    # A module built this harness itself (with the flags above added): it still runs with the others.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(fuzz ${name})
    continue()
  endif()
  file(STRINGS "${src}" line REGEX "^// fuzz-libs:" LIMIT_COUNT 1)
  if(NOT line)
    message(FATAL_ERROR "${src}: no \"// fuzz-libs: LIB...\" line naming the libraries it links")
  endif()
  string(REGEX REPLACE "^// fuzz-libs:[ \t]*" "" libs "${line}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  foreach(l ${libs})
    if(NOT TARGET ${l})
      message(FATAL_ERROR "${src}: fuzz-libs names \"${l}\", which is no library of this build")
    endif()
  endforeach()
  add_executable(${name} "${src}")
  # Like a test, a harness may include anything; it links only what it names.
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${TB_FUZZ_SANITIZERS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${TB_FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE ${libs})
  target_compile_definitions(${name} PRIVATE TB_ASSETS_DIR="${TB_ASSETS_DIR}" TB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  add_dependencies(fuzz ${name})
endforeach()
