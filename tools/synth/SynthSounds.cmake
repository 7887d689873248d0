# loo_synth_sounds(OUT_DIR): the target loo_sounds renders every recipe of content/sounds to
# OUT_DIR/<name>.wav with looline-synth. Each clip is rebuilt when its recipe or the synthesiser changes;
# adding or removing a recipe re-runs the configure step. The list of clips is left in the global property
# LOO_SOUND_FILES so that later content steps can depend on the files themselves. Called once, from
# tools/synth/CMakeLists.txt; a content step depends on loo_sounds or on those files, it does not call this.
function(loo_synth_sounds out_dir)
  if(TARGET loo_sounds)
    message(FATAL_ERROR "loo_synth_sounds: the loo_sounds target exists already")
  endif()
  set(recipe_dir ${PROJECT_SOURCE_DIR}/content/sounds)
  file(GLOB recipes CONFIGURE_DEPENDS ${recipe_dir}/*.json)
  list(SORT recipes)
  set(outputs)
  foreach(recipe ${recipes})
    get_filename_component(name ${recipe} NAME_WE)
    set(wav ${out_dir}/${name}.wav)
    add_custom_command(
      OUTPUT ${wav}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND looline-synth ${recipe} ${wav}
      DEPENDS ${recipe} looline-synth
      COMMENT "Synthesising sound ${name}"
      VERBATIM)
    list(APPEND outputs ${wav})
  endforeach()
  add_custom_target(loo_sounds DEPENDS ${outputs})
  set_property(GLOBAL PROPERTY LOO_SOUND_FILES ${outputs})
endfunction()
