# fuzz/tool_sources.cmake: the progstool parts that the dis, asm and debug targets
# run, one list for the libFuzzer build (fuzz/CMakeLists.txt) and the corpus
# replay (fuzz/replay.cmake). [FUZZ_TOOL_ROOT] is the source tree's top.
set(FUZZ_TOOL_SHELL ${FUZZ_TOOL_ROOT}/tools/tool_input.cpp ${FUZZ_TOOL_ROOT}/tools/tool_cli.cpp
  ${FUZZ_TOOL_ROOT}/tools/value_texts.cpp ${FUZZ_TOOL_ROOT}/tools/text/asm_syntax.cpp)
# progstool dis and info over any bytes.
set(FUZZ_TOOL_SOURCES_dis ${FUZZ_TOOL_ROOT}/tools/text/dis.cpp ${FUZZ_TOOL_ROOT}/tools/tool_info.cpp ${FUZZ_TOOL_SHELL})
# progstool asm over any text, its output back through dis and asm.
file(GLOB FUZZ_TOOL_ASM_SOURCES CONFIGURE_DEPENDS ${FUZZ_TOOL_ROOT}/tools/text/asm*.cpp)
set(FUZZ_TOOL_SOURCES_asm ${FUZZ_TOOL_ASM_SOURCES} ${FUZZ_TOOL_ROOT}/tools/text/dis.cpp
  ${FUZZ_TOOL_ROOT}/tools/tool_output.cpp ${FUZZ_TOOL_SHELL})
# progstool debug over any session, its programs assembled by asm.
set(FUZZ_TOOL_SOURCES_debug ${FUZZ_TOOL_ROOT}/tools/debug/debug.cpp ${FUZZ_TOOL_ROOT}/tools/debug/debug_show.cpp
  ${FUZZ_TOOL_ROOT}/tools/debug/debug_run.cpp ${FUZZ_TOOL_ROOT}/tools/debug/debug_expr.cpp ${FUZZ_TOOL_ROOT}/tools/debug/record.cpp
  ${FUZZ_TOOL_ROOT}/tools/measure/lines.cpp ${FUZZ_TOOL_ASM_SOURCES} ${FUZZ_TOOL_ROOT}/tools/tool_output.cpp
  ${FUZZ_TOOL_SHELL})
# progstool debug --dap's session and framing over any byte stream, with the
# debugger's run control and readers of values and frames.
set(FUZZ_TOOL_SOURCES_dap ${FUZZ_TOOL_ROOT}/tools/debug/dap_protocol.cpp ${FUZZ_TOOL_ROOT}/tools/debug/dap_session.cpp ${FUZZ_TOOL_ROOT}/tools/debug/record.cpp
  ${FUZZ_TOOL_ROOT}/tools/debug/debug_run.cpp
  ${FUZZ_TOOL_ROOT}/tools/debug/debug_show.cpp ${FUZZ_TOOL_ROOT}/tools/debug/debug_expr.cpp ${FUZZ_TOOL_ROOT}/tools/measure/lines.cpp
  ${FUZZ_TOOL_SHELL})
