# A dictionary whose variables do not fit (110 str80 variables need more
# than the widest observation record) is refused by infile and by infix with
# the message of the variable that did not fit, printed once, and its code;
# the dataset is left empty and the session goes on.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

set(infile_vars "")
set(infix_vars "")
foreach(i RANGE 1 110)
  string(APPEND infile_vars "  str80 s${i}\n")
  string(APPEND infix_vars "  str80 s${i} 1-80\n")
endforeach()
file(WRITE ${WORK}/wide.dct "dictionary {\n${infile_vars}}\nx\n")
file(WRITE ${WORK}/widex.dct "infix dictionary {\n${infix_vars}}\nx\n")

# The code, and an empty dataset (checked without assert, which tests
# nothing when there are no observations).
set(check "local r = _rc\nquietly describe\nif `r' != 1000 | r(k) != 0 | _N != 0 {\n  error 9\n}\n")
orvex_do(room
  "capture noisily infile using wide\n${check}capture noisily infix using widex.dct\n${check}display \"went on\"\n"
  rc log)
expect_eq("exit status" "${rc}" "0")
expect_contains("the session goes on" "${log}" "\nwent on\n")
foreach(command "infile using wide" "infix using widex.dct")
  string(FIND "${log}" ". capture noisily ${command}\n" from)
  string(SUBSTRING "${log}" ${from} -1 rest)
  string(FIND "${rest}" ". local r = _rc" to)
  string(SUBSTRING "${rest}" 0 ${to} part)
  string(REGEX MATCHALL "system limit exceeded - see manual" found "${part}")
  list(LENGTH found times)
  expect_eq("${command}: times the message is printed" "${times}" "1")
endforeach()
