# A postfile stopped by kill -9 at any moment of its writes leaves a file
# that use reads: every observation of the last write that finished, and
# nothing of a write that did not. The program is killed inside its writes
# by a preloaded library (KILL_IN_WRITE) once a given number of bytes has
# gone to the results file, so every moment is reached on any machine.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# 5000 posts of three doubles (24 bytes an observation), written every 2000:
# two writes by post and the last 1000 by postclose. The file is made
# beside its name and renamed into place, so the bytes counted are those of
# the writes: each marks the header (1 byte), appends the observations
# (48000 bytes, in pieces) and rewrites the header (109 bytes).
set(posts [=[
postfile h a b c using pk, double every(2000) replace
local i 1
while `i' <= 5000 {
    post h (`i') (2 * `i') (-`i')
    local i = `i' + 1
}
postclose h
]=])
set(check [=[
use pk, clear
quietly count if a != _n | b != 2 * _n | c != -_n
display "obs " _N " wrong " r(N)
]=])

set(env TEMP=${WORK}/tmp ASAN_OPTIONS=verify_asan_link_order=0)
file(MAKE_DIRECTORY ${WORK}/tmp)

# Bytes written when killed, and the observations use must find.
set(moments
  "0 0"          # before the first write marks the header
  "1 0"          # marked, nothing appended
  "16385 0"      # between two pieces of the first observations
  "30001 0"      # inside a piece
  "48001 0"      # all appended, the count not yet rewritten
  "48110 2000"   # the first write finished
  "72111 2000"   # halfway through the second write's observations
  "96111 2000"   # the second write's observations appended, its count not
  "96220 4000"   # the second write finished
  "108221 4000"  # halfway through the write of postclose
)
foreach(m IN LISTS moments)
  separate_arguments(m)
  list(GET m 0 at)
  list(GET m 1 want)
  file(REMOVE ${WORK}/pk.dta)
  orvex_do(posts "${posts}" rc log ${env}
    LD_PRELOAD=${KILL_IN_WRITE} ORVEX_KILL_FILE=/pk.dta ORVEX_KILL_AT=${at})
  # cmake -E env, which runs the program, reports a killed child.
  expect_contains("killed at ${at} bytes: the program's end" "${log}" "Subprocess killed")
  orvex_do(check "${check}" rc log ${env})
  expect_eq("killed at ${at} bytes: use's status" "${rc}" "0")
  expect_contains("killed at ${at} bytes" "${log}" "obs ${want} wrong 0")
endforeach()

# Not killed: all 5000.
orvex_do(posts "${posts}" rc log ${env})
expect_eq("posts run whole" "${rc}" "0")
orvex_do(check "${check}" rc log ${env})
expect_contains("posts run whole" "${log}" "obs 5000 wrong 0")
