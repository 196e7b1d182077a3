# Source lists are written out, so that a list says what is built. The other half of
# that promise: a file in a listed folder that no list names fails the configure step
# instead of being left out in silence.
#
#   keminta_require_listed(<folder> PATTERNS <glob>... [LISTED <file>...] [TARGETS <target>...])
#
# A file counts as listed when it is in LISTED or among the sources of one of TARGETS.
# Names are relative to <folder> or absolute; CONFIGURE_DEPENDS makes a file
# added later run the check again at the next build.
function(keminta_require_listed folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PATTERNS;LISTED;TARGETS")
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
  set(globs "")
  foreach(pattern IN LISTS arg_PATTERNS)
    list(APPEND globs "${folder}/${pattern}")
  endforeach()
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
