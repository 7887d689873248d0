# looline-tool: the makers' tool (level checks, headless play, preview, screenshots, packing).
add_executable(looline-tool ToolMain.cpp ToolPlay.cpp ToolPreview.cpp)
target_link_libraries(looline-tool PRIVATE tool_levelplay loo_game engine_window_app loo_warnings)
