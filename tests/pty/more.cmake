# The --more-- pause at a terminal: Enter and "l" show one more line and
# pause again; a space shows a further page.
include(${CMAKE_CURRENT_LIST_DIR}/../time_limit.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# Writes the file NAME with the lines "row 1" to "row COUNT".
function(write_rows name count)
  set(lines "")
  foreach(k RANGE 1 ${count})
    string(APPEND lines "row ${k}\n")
  endforeach()
  file(WRITE ${WORK}/${name} "${lines}")
endfunction()
write_rows(rows.txt 40)

time_limit(_limit 100)
execute_process(COMMAND ${PTY_RUN} ${ORVEX} /q --
    ">\r. " "<type rows.txt\r" ">--more--" "<\r" ">--more--" "<l" ">--more--" "< " ">row 40" ">\r. "
    "<exit\r"
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit status [${rc}] ${err}\n${out}")
endif()

# The rows shown between one pause and the next.
set(text "${out}")
set(pauses 0)
foreach(round RANGE 9)
  string(FIND "${text}" "--more--" at)
  if(at EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" 0 ${at} piece_${pauses})
  math(EXPR at "${at} + 8")
  string(SUBSTRING "${text}" ${at} -1 text)
  math(EXPR pauses "${pauses} + 1")
endforeach()
if(NOT pauses EQUAL 3)
  message(FATAL_ERROR "want three pauses, got ${pauses}:\n${out}")
endif()
foreach(i 1 2)
  string(REGEX MATCHALL "row [0-9]+" shown "${piece_${i}}")
  list(LENGTH shown k)
  if(NOT k EQUAL 1)
    message(FATAL_ERROR "after pause ${i}: ${k} rows shown, want 1:\n${out}")
  endif()
endforeach()

# "q" at a pause of type stops the listing there: the rows after the pause
# are not shown and the command ends with Break, also when the whole file
# is shorter than one block of the reader.
write_rows(sixty.txt 60)
time_limit(_limit 100)
execute_process(COMMAND ${PTY_RUN} ${ORVEX} /q --
    ">\r. " "<type sixty.txt\r" ">--more--" "<\r" ">--more--" "<l" ">--more--" "< " ">--more--" "<q"
    ">--Break--" ">\r. " "<exit\r"
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "type, q: exit status [${rc}] ${err}\n${out}")
endif()
string(FIND "${out}" "row 45" last_shown)
string(FIND "${out}" "row 46" after_q)
if(last_shown EQUAL -1 OR NOT after_q EQUAL -1)
  message(FATAL_ERROR "type, q: want rows up to 45 and none after:\n${out}")
endif()
