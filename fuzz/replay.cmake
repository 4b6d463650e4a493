# fuzz/replay.cmake: the fuzz targets once more, built by the regular
# compiler without libFuzzer, each with fuzz_replay.cpp as its main; a test
# per target replays the committed corpus fuzz/corpus/<target>/, so every
# build, the sanitizer build too, runs the inputs that fuzzing found.
# Included by tests/CMakeLists.txt; ENGINE_SOURCES comes from the top level.
set(FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)

# The engine as the fuzz build has it: the fatal exit unwinds back to the
# target, and stand-ins replace the file, input and system builtins.
set(REPLAY_ENGINE_SOURCES ${ENGINE_SOURCES})
list(FILTER REPLAY_ENGINE_SOURCES EXCLUDE REGEX ".*/builtins/pf_file\\.cpp$")
add_library(fuzz_replay_engine STATIC ${REPLAY_ENGINE_SOURCES}
  ${FUZZ_DIR}/fuzz_standins.cpp ${FUZZ_DIR}/fuzz_unwind.cpp)
target_include_directories(fuzz_replay_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(fuzz_replay_engine PUBLIC PROGSVM_FUZZ)
if(PROGSVM_JIT_ACTIVE)
  target_compile_definitions(fuzz_replay_engine PUBLIC PROGSVM_JIT)
  if(PROGSVM_JIT_FUNCTIONS)
    target_compile_definitions(fuzz_replay_engine PUBLIC PROGSVM_JIT_FUNCTIONS)
  endif()
  target_link_libraries(fuzz_replay_engine PUBLIC asmjit::asmjit)
endif()

add_library(fuzz_replay_program STATIC ${FUZZ_DIR}/fuzz_program.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/progwriter.cpp ${CMAKE_SOURCE_DIR}/tests/support/enttext_program.cpp)
target_include_directories(fuzz_replay_program PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)

# The progstool parts that the dis and asm targets run.
set(FUZZ_TOOL_ROOT ${CMAKE_SOURCE_DIR})
include(${FUZZ_DIR}/tool_sources.cmake)

foreach(target progs enttext exec jit dis asm lines debug dap)
  add_executable(replay_${target} ${FUZZ_DIR}/fuzz_${target}.cpp ${FUZZ_DIR}/fuzz_replay.cpp ${FUZZ_TOOL_SOURCES_${target}})
  target_link_libraries(replay_${target} PRIVATE fuzz_replay_program fuzz_replay_engine)
  add_test(NAME fuzz-replay/${target} COMMAND replay_${target} ${FUZZ_DIR}/corpus/${target})
  set_tests_properties(fuzz-replay/${target} PROPERTIES TIMEOUT 300)
endforeach()
target_link_libraries(replay_dap PRIVATE nlohmann_json::nlohmann_json)
