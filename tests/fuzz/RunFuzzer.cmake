# Runs one fuzzer as a test: replays the saved crash inputs of its regressions
# folder, then fuzzes for a bounded time from a seed corpus gathered afresh from
# the given folders.
#
#   cmake -DFUZZER=<binary> -DWORK_DIR=<dir> -DSECONDS=<n> "-DSEED_DIRS=<dir|dir>"
#         [-DREGRESSION_DIR=<dir>] [-DDICT=<file>] -P RunFuzzer.cmake
foreach(required FUZZER WORK_DIR SECONDS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunFuzzer.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "The fuzzer ${FUZZER} has not been built")
endif()
get_filename_component(name "${FUZZER}" NAME)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/corpus" "${WORK_DIR}/seeds" "${WORK_DIR}/artifacts")

# Each seed is stored under the hash of its bytes, so equal names in different
# folders cannot hide one another.
set(seed_count 0)
string(REPLACE "|" ";" SEED_DIRS "${SEED_DIRS}")
foreach(dir IN LISTS SEED_DIRS)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${dir}/*")
  foreach(file IN LISTS files)
    file(SHA1 "${file}" hash)
    file(COPY_FILE "${file}" "${WORK_DIR}/seeds/${hash}")
    math(EXPR seed_count "${seed_count} + 1")
  endforeach()
endforeach()

set(regressions "")
if(DEFINED REGRESSION_DIR AND IS_DIRECTORY "${REGRESSION_DIR}")
  file(GLOB regressions LIST_DIRECTORIES false "${REGRESSION_DIR}/*")
  list(FILTER regressions EXCLUDE REGEX "/README[^/]*$")
endif()
list(LENGTH regressions regression_count)
if(regression_count GREATER 0)
  # Given files instead of folders, libFuzzer runs each input once.
  execute_process(COMMAND "${FUZZER}" -rss_limit_mb=2048 -timeout=10 ${regressions}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message("${output}")
    message(FATAL_ERROR "${name}: a saved regression input fails again (see above)")
  endif()
endif()
message(STATUS "${name}: ${regression_count} regression inputs pass; fuzzing ${SECONDS} s from ${seed_count} seeds")

set(options -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
  "-artifact_prefix=${WORK_DIR}/artifacts/")
if(DEFINED DICT AND EXISTS "${DICT}")
  list(APPEND options "-dict=${DICT}")
endif()
execute_process(COMMAND "${FUZZER}" ${options} "${WORK_DIR}/corpus" "${WORK_DIR}/seeds"
  RESULT_VARIABLE result OUTPUT_FILE "${WORK_DIR}/fuzz.log" ERROR_FILE "${WORK_DIR}/fuzz.log")

if(NOT result EQUAL 0)
  # The report is at the end; the progress lines before it are of no use here. The
  # log is cut as text, not as a list: its brackets would upset CMake's list splitting.
  file(READ "${WORK_DIR}/fuzz.log" log)
  string(LENGTH "${log}" length)
  if(length GREATER 12000)
    math(EXPR start "${length} - 12000")
    string(SUBSTRING "${log}" ${start} -1 log)
  endif()
  file(GLOB artifacts "${WORK_DIR}/artifacts/*")
  message("${log}")
  message(FATAL_ERROR "${name} failed; the input is kept as ${artifacts}. "
    "Once fixed, keep it in tests/fuzz/regressions/${name}/.")
endif()
file(STRINGS "${WORK_DIR}/fuzz.log" summary REGEX "DONE|stat::number_of_executed_units|stat::peak_rss_mb")
list(JOIN summary "\n" summary)
message(STATUS "${summary}")
