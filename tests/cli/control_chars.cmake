# Control bytes stored in a dataset (data label, variable and value labels,
# string values, characteristics) reach neither the screen nor the log raw:
# they show in caret form, ESC as "^[".
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

string(ASCII 27 esc)
string(ASCII 7 bel)
# Typed lines lose their control bytes, so the dataset is saved with "~"
# and "|" standing for ESC and BEL, and its bytes are then changed.
file(WRITE ${WORK}/make.do [=[
set obs 1
generate str8 s = "~[2J"
generate x = 1
label data "data ~[2J"
label variable x "var ~]0;owned|"
label define xl 1 "one ~[2J"
label values x xl
char x[note] "char ~[2J"
save d0
]=])
orvex_run("" rc out /q /e do make.do)
expect_eq("dataset made" "${rc}" "0")
execute_process(COMMAND tr "~|" "\\033\\007" INPUT_FILE ${WORK}/d0.dta OUTPUT_FILE ${WORK}/d.dta
  RESULT_VARIABLE rc)
expect_eq("tr" "${rc}" "0")
file(READ ${WORK}/d.dta raw HEX)
string(FIND "${raw}" "1b5b324a" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the dataset holds no escape sequence")
endif()

file(WRITE ${WORK}/look.do "log using seen
describe using d
use d
describe
list
label list
char list
log close
")
orvex_run("" rc out /q /e do look.do)
expect_eq("looked at" "${rc}" "0")
file(READ ${WORK}/look.log batch)
file(READ ${WORK}/seen.log log)
foreach(text "${out}" "${batch}" "${log}")
  string(FIND "${text}" "${esc}" at)
  expect_eq("no raw ESC" "${at}" "-1")
  string(FIND "${text}" "${bel}" at)
  expect_eq("no raw BEL" "${at}" "-1")
endforeach()
foreach(text "${batch}" "${log}")
  expect_contains("data label" "${text}" "data ^[[2J")
  expect_contains("variable label" "${text}" "var ^[]0;owned^G")
  expect_contains("value label" "${text}" "one ^[[2J")
  expect_contains("string value" "${text}" "^[[2J")
  expect_contains("characteristic" "${text}" "char ^[[2J")
endforeach()
