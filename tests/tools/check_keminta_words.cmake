# Runs keminta-words on sample files and checks its output, files and exit codes.
# Inputs: TOOL (the executable), SAMPLES (sample word lists), WORK (scratch folder).

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs the tool with the given arguments; sets out, err and rc in the caller.
function(run_tool)
  execute_process(COMMAND "${TOOL}" ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
  set(rc "${result}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}\n  expected: [${expected}]\n  actual:   [${actual}]")
  endif()
endfunction()

# show prints the counted lines: for a document whose last paragraph is empty,
# that paragraph is left out.
foreach(sample richedit-cyrillic-cp1251 richedit-japanese-cp932 richedit-last-line-empty)
  file(READ "${SAMPLES}/${sample}.expected" paragraphs)
  string(REGEX REPLACE "\n\n$" "\n" counted "${paragraphs}")
  run_tool(show "${SAMPLES}/${sample}.rtf")
  expect("show ${sample}: exit code" "${rc}" "0")
  expect("show ${sample}: output" "${out}" "${counted}")
  expect("show ${sample}: standard error" "${err}" "")
endforeach()
file(READ "${SAMPLES}/richedit-cyrillic-cp1251.expected" cyrillic)

# convert to text and to RTF (upper-case extension) and back.
run_tool(convert "${SAMPLES}/richedit-cyrillic-cp1251.rtf" "${WORK}/words.txt")
expect("convert to text: exit code" "${rc}" "0")
file(READ "${WORK}/words.txt" text)
expect("convert to text: file" "${text}" "${cyrillic}")

run_tool(convert "${WORK}/words.txt" "${WORK}/WORDS.RTF")
expect("convert to RTF: exit code" "${rc}" "0")
file(READ "${WORK}/WORDS.RTF" rtf)
string(SUBSTRING "${rtf}" 0 5 rtf_start)
expect("convert to RTF: file start" "${rtf_start}" "{\\rtf")
run_tool(show "${WORK}/WORDS.RTF")
expect("show converted RTF" "${out}" "${cyrillic}")

# A plain-text file with CR LF line ends and a final line break.
file(WRITE "${WORK}/plain.txt" "cat#кошка\r\n\r\ndog#собака\r\n")
run_tool(show "${WORK}/plain.txt")
expect("show plain text" "${out}" "cat#кошка\n\ndog#собака\n")

# Errors: the message on standard error, exit code 1.
run_tool(show "${WORK}/missing.rtf")
expect("show missing file: exit code" "${rc}" "1")
expect("show missing file: message" "${err}"
  "Cannot open file \"${WORK}/missing.rtf\". No such file or directory\n")
expect("show missing file: output" "${out}" "")

file(MAKE_DIRECTORY "${WORK}/folder.rtf")
run_tool(convert "${WORK}/plain.txt" "${WORK}/folder.rtf")
expect("convert onto a folder: exit code" "${rc}" "1")
expect("convert onto a folder: message" "${err}"
  "Cannot create file \"${WORK}/folder.rtf\". Is a directory\n")

# Wrong calls: usage on standard error, exit code 2.
foreach(call "" "show" "show;a;b" "convert;a" "list;a")
  run_tool(${call})
  expect("call [${call}]: exit code" "${rc}" "2")
  if(NOT err MATCHES "^usage: keminta-words show FILE\n")
    message(SEND_ERROR "call [${call}]: no usage text, got [${err}]")
  endif()
endforeach()
