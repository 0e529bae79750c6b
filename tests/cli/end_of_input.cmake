# Standard input that ends inside a block, a program body or input data
# abandons it with "unexpected end of file" and ends the session.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# Each case: the lines given, then the text that must follow them.
set(cases
  "while 1 {\ndisplay 1\n"
  "if 0 {\ndisplay 1\n"
  "program define foo\ndisplay 1\n"
  "input x\n1\n2\n"
  "set obs 2\ngenerate y = 1\ninput x\n1\n"
  "capture noisily {\ninput x\n1\n")
foreach(input IN LISTS cases)
  orvex_run("${input}" rc out /q)
  expect_eq("exit status after [${input}]" "${rc}" "0")
  expect_contains("abandoned [${input}]" "${out}" "\nunexpected end of file\nr(612);\n")
  # Once, and no endless prompts for lines that never come.
  string(REGEX MATCHALL "unexpected end of file" found "${out}")
  list(LENGTH found n)
  expect_eq("messages after [${input}]" "${n}" "1")
  string(LENGTH "${out}" size)
  if(size GREATER 2000)
    message(FATAL_ERROR "output of ${size} bytes after [${input}]:\n${out}")
  endif()
endforeach()

# The data in memory do not hold the session open: it ends as exit, clear.
orvex_run("set obs 2\ngenerate y = 1\nwhile 1 {\n" rc out /q)
expect_eq("changed data" "${rc}" "0")

# A last line without a line end is run whole.
orvex_run("display 6*7" rc out /q)
expect_contains("last line" "${out}" ". display 6*7\n42\n")
