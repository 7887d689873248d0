# looline-tool: the makers' tool (level checks, headless play, preview, screenshots, packing).
add_executable(looline-tool ToolMain.cpp ToolOptions.cpp ToolPlay.cpp ToolCheck.cpp ToolPreview.cpp ToolDemo.cpp ToolPack.cpp ToolScreenShot.cpp ToolSpriteShot.cpp)
target_link_libraries(looline-tool PRIVATE tool_levelplay tool_pack tool_screens loo_game engine_window_app loo_warnings)
# the popup shots live in their own file
target_sources(looline-tool PRIVATE ToolPopupShot.cpp)
# the whole game headless (looline-tool game)
target_sources(looline-tool PRIVATE ToolGame.cpp ToolSoak.cpp)
target_link_libraries(looline-tool PRIVATE tool_gamerun)

# The encrypted bundle "game" beside the executables, packed from the content on every build that changes
# the content or the tool.
file(GLOB_RECURSE loo_bundle_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.json)
get_property(loo_bundle_sounds GLOBAL PROPERTY LOO_SOUND_FILES)
set(LOO_BUNDLE ${CMAKE_CURRENT_BINARY_DIR}/game)
add_custom_command(
  OUTPUT ${LOO_BUNDLE}
  COMMAND looline-tool pack --quiet --out ${LOO_BUNDLE}
  DEPENDS looline-tool ${loo_bundle_content} ${loo_bundle_sounds} ${CMAKE_BINARY_DIR}/content/fonts/game.ttf
  COMMENT "Packing the encrypted bundle"
  VERBATIM)
add_custom_target(loo_bundle ALL DEPENDS ${LOO_BUNDLE})
if(LOO_BUILD_TESTS)
  # a bundle for another identifier, written where it is asked for
  add_test(NAME Pack.WritesABundleForAnotherIdentifierWhereAsked
           COMMAND looline-tool pack --app-id com.other.game --out ${CMAKE_CURRENT_BINARY_DIR}/test-other/game)
  set_tests_properties(Pack.WritesABundleForAnotherIdentifierWhereAsked PROPERTIES
    PASS_REGULAR_EXPRESSION "scene scenes/main.json, for application id \"com.other.game\" -> [^\n]*test-other/game")
endif()

# looline: the game in a window; it reads the bundle beside itself, so building it packs the bundle too.
add_executable(looline LoolineMain.cpp)
target_link_libraries(looline PRIVATE loo_game engine_window_app loo_warnings)
add_dependencies(looline loo_bundle)

if(LOO_BUILD_TESTS)
  # Every level of the catalogue is won along its hint routes and lost along its traps, once each; the
  # sweep over lift moments and wobble runs in CI on its own (.ci/run), since it is too slow for this build.
  add_test(NAME CheckLevels.EveryLevelIsWonAlongItsHintsAndLostAlongItsTraps COMMAND looline-tool check-levels --quick)
  # Headless play of a scripted tutorial reports the run's start and the win.
  add_test(NAME Play.TheTutorialScriptStartsTheRunAndWins
           COMMAND looline-tool play 0 --script ${CMAKE_SOURCE_DIR}/content/levels/scripts/tutorial-win.txt)
  set_tests_properties(Play.TheTutorialScriptStartsTheRunAndWins PROPERTIES
    PASS_REGULAR_EXPRESSION "\"event\":\"StartRun\".*\"event\":\"Win\".*\"outcome\":\"win\"")
  set_tests_properties(CheckLevels.EveryLevelIsWonAlongItsHintsAndLostAlongItsTraps Play.TheTutorialScriptStartsTheRunAndWins
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 600)
endif()

if(LOO_BUILD_TESTS)
  # A few runs of the monkey soak (the 10,000-run soak is run by hand in release: looline-tool soak --runs
  # 10000); runs longer than the 30 s stuck limit, so a screen that hangs is caught.
  add_test(NAME Soak.AShortMonkeyRunOfTheWholeGameEndsWithoutAFailure
           COMMAND looline-tool soak --runs 3 --seed 1 --seconds 40)
  set_tests_properties(Soak.AShortMonkeyRunOfTheWholeGameEndsWithoutAFailure PROPERTIES
    PASS_REGULAR_EXPRESSION "soak: 3 runs, 0 failed" ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
    TIMEOUT 600)
endif()
