# Source lists are written out, so that a list says what is built. The other half of
# that promise: a file in the folder that no list names fails the configure step
# instead of being left out in silence.
#
#   keminta_require_listed([PATTERNS <glob>...] [LISTED <file>...] [TARGETS <target>...])
#
# Checks the files of the current source folder that match PATTERNS (*.cpp and *.h when
# none are given): each must be in LISTED or among the sources of one of TARGETS.
# CONFIGURE_DEPENDS makes a file added later run the check again at the next build.
function(keminta_require_listed)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "PATTERNS;LISTED;TARGETS")
  if(NOT arg_PATTERNS)
    set(arg_PATTERNS *.cpp *.h)
  endif()
  set(folder "${CMAKE_CURRENT_SOURCE_DIR}")
  set(names ${arg_LISTED})
  foreach(target IN LISTS arg_TARGETS)
    get_target_property(sources ${target} SOURCES)
    list(APPEND names ${sources})
  endforeach()
  set(listed "")
  foreach(name IN LISTS names)
    get_filename_component(path "${name}" ABSOLUTE BASE_DIR "${folder}")
    list(APPEND listed "${path}")
  endforeach()
  list(TRANSFORM arg_PATTERNS PREPEND "${folder}/" OUTPUT_VARIABLE globs)
  file(GLOB present CONFIGURE_DEPENDS ${globs})
  set(missing "")
  foreach(path IN LISTS present)
    if(NOT path IN_LIST listed)
      file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${path}")
      list(APPEND missing "${shown}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "Not in any source list (add to ${folder}/CMakeLists.txt):\n  ${missing}")
  endif()
endfunction()
