# At a terminal the typed line can be edited, and Up recalls the lines of the
# command history instead of typing an escape sequence.
include(${CMAKE_CURRENT_LIST_DIR}/../time_limit.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Steps: "<" types, ">" waits for a text of the output. "\r. " is the prompt
# drawn by the line editor, once it has taken the terminal; a result follows
# the reset of the terminal's colour.
time_limit(_limit 100)
execute_process(COMMAND ${PTY_RUN} ${ORVEX} /q --
    ">\r. " "<display 6*7\r" ">42"
    # Up runs the previous line again.
    ">\r. " "<\\e[A\r" ">42"
    # Left moves into the line, where the next character goes.
    ">\r. " "<display 23\\e[D+\r" ">\\e[0m5\r\n"
    # The history is the command history: push adds to it.
    ">\r. " "<push display 99\r" ">\r. " "<\\e[A\r" ">\\e[0m99\r\n"
    # End of input inside a block abandons it; with changed data the first
    # end at the prompt is refused as exit is, the second ends the session.
    ">\r. " "<set obs 1\r" ">\r. " "<generate x = 1\r" ">\r. " "<while 1 {\r" ">\r  2. " "<\\x04"
    ">unexpected end of file" ">r(612);" ">no; data in memory would be lost"
    ">\r. " "<\\x04"
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit status [${rc}] ${err}\n${out}")
endif()
foreach(bad "^[[A" "unrecognized command")
  string(FIND "${out}" "${bad}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "[${bad}] in the output:\n${out}")
  endif()
endforeach()
