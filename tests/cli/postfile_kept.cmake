# Every observation that post accepted reaches the results file, however
# the postfile ends: its program stopped by a Break or an error, or the
# session ending without postclose. A write that fails (the file-size
# limit) leaves the file holding its last finished write, which use reads,
# with a note of how many observations that is.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# Sends Break (SIGINT) to the program that runs it through shell: the
# signal arrives while post's loop runs, at the post the program chose.
file(WRITE ${WORK}/brk.sh [=[
p=$PPID
while [ "$(cat /proc/$p/comm)" != orvex ]; do p=$(cut -d' ' -f4 /proc/$p/stat); done
kill -INT $p
]=])

# A program posting to a temporary postfile, writing every 1000 posts, that
# stops after post 1062 by a Break or after post 2500 by an error; then the
# session goes on and reads the file back.
set(program [=[
program define poster
  args n how
  tempname h
  postfile `h' a b using posted, replace every(1000)
  local i 1
  while `i' <= 2500 {
    post `h' (`i') (2 * `i')
    if `i' == `n' & "`how'" == "break" { shell sh brk.sh }
    local i = `i' + 1
  }
  if "`how'" == "error" { error 459 }
  postclose `h'
end
]=])
set(check [=[
use posted, clear
quietly count if a != _n | b != 2 * _n
display "posted " _N " wrong " r(N)
]=])

# Each case: how the program ends, and the observations the file must hold.
foreach(case "break|1062" "error|2500")
  row_fields("${case}" how want)
  file(REMOVE ${WORK}/posted.dta)
  orvex_run("${program}capture noisily poster 1062 ${how}\ndisplay \"code \" _rc\n${check}" rc out /q)
  expect_eq("${how}: exit status" "${rc}" "0")
  if(how STREQUAL "break")
    expect_contains("${how}: the Break stopped it" "${out}" "code 1\n")
  else()
    expect_contains("${how}: the error stopped it" "${out}" "code 459\n")
  endif()
  expect_contains("${how}: observations kept" "${out}" "posted ${want} wrong 0")
endforeach()

# The session ends (end of input) with 2500 posts made at the prompt and
# no postclose; a second session reads the file.
file(REMOVE ${WORK}/posted.dta)
orvex_run([=[
postfile h a b using posted, replace every(1000)
local i 1
while `i' <= 2500 {
    post h (`i') (2 * `i')
    local i = `i' + 1
}
]=] rc out /q)
expect_eq("session end: exit status" "${rc}" "0")
orvex_run("${check}" rc out /q)
expect_contains("session end: observations kept" "${out}" "posted 2500 wrong 0")

# Eight doubles (64 bytes an observation) written every 1000 under a limit
# of 8000 blocks of 512 bytes (4,096,000 bytes): the write that would pass
# the limit fails with 699. The file keeps the 63000 observations of the
# writes before (4,032,000 bytes and the header and descriptors), and use
# reads them.
set(limited [=[
postfile h a b c d e f g k using big, double every(1000) replace
local i 1
while `i' <= 200000 {
    post h (`i') (2 * `i') (3) (4) (5) (6) (7) (-`i')
    local i = `i' + 1
}
display "posted to " `i'
set memory 16m
use big, clear
quietly count if a != _n | b != 2 * _n | k != -_n
display "read " _N " wrong " r(N)
]=])
file(WRITE ${WORK}/stdin.txt "${limited}")
file(REMOVE ${WORK}/big.dta)
time_limit(_limit 100)
execute_process(COMMAND sh -c "ulimit -f 8000 && exec \"$0\" /q" ${ORVEX}
  WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/stdin.txt
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
set(out "${out}${err}")
expect_eq("size limit: exit status" "${rc}" "0")
expect_contains("size limit: the failed write" "${out}"
  "insufficient disk space\n(note: file big.dta holds 63000 observations)\nr(699);")
expect_contains("size limit: the loop stopped" "${out}" "posted to 64001")
expect_contains("size limit: the file read back" "${out}" "read 63000 wrong 0")
