# Files that must not be opened or written over: a FIFO in place of a
# dataset, the prefix directory of a dataset's own name, and value labels
# saved over an old file on a full disk.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# orvex_sh(<shell prefix> <stdin text> <result var> <output var>): runs
# the program under sh after the prefix (limits, traps).
function(orvex_sh prefix input rc_var out_var)
  file(WRITE ${WORK}/stdin.txt "${input}")
  time_limit(_limit 30)
  execute_process(COMMAND sh -c "${prefix} exec \"$0\" /q" ${ORVEX}
    WORKING_DIRECTORY ${WORK}
    INPUT_FILE ${WORK}/stdin.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

# A FIFO with no writer: every open is refused at once with 603 and the
# FIFO stays.
execute_process(COMMAND mkfifo ${WORK}/x.dta RESULT_VARIABLE made)
expect_eq("mkfifo" "${made}" "0")
orvex_run([=[
set obs 2
generate a = _n
capture noisily save x
assert _rc == 603
capture save x, replace
assert _rc == 603
capture use x, clear
assert _rc == 603
capture describe using x
assert _rc == 603
capture log using x.dta, replace
assert _rc == 603
display "done"
]=] rc out /q)
expect_eq("fifo: exit status" "${rc}" "0")
expect_contains("fifo: message" "${out}" "file x.dta could not be opened")
expect_contains("fifo: ran to the end" "${out}" ". display \"done\"\ndone")
expect_not_contains("fifo: no failed assert" "${out}" "assertion is false")
expect_not_contains("fifo: every assert tested" "${out}" "(null assertion)")
if(NOT IS_DIRECTORY ${WORK}/x.dta AND NOT EXISTS ${WORK}/x.dta)
  message(FATAL_ERROR "the FIFO is gone")
endif()
execute_process(COMMAND test -p ${WORK}/x.dta RESULT_VARIABLE is_fifo)
expect_eq("still a FIFO" "${is_fifo}" "0")

# Under a relative prefix, save without a name writes back to the file the
# dataset came from.
file(MAKE_DIRECTORY ${WORK}/sub)
orvex_run([=[
set prefix sub
set obs 2
generate a = _n
save a
replace a = 5
save, replace
use a, clear
assert a == 5
display "$S_FN"
]=] rc out /q)
expect_eq("prefix: exit status" "${rc}" "0")
expect_contains("prefix: saved back" "${out}" ". save, replace\nfile sub/a.dta saved\n")
expect_not_contains("prefix: no assert failed" "${out}" "assertion is false")
expect_not_contains("prefix: every assert tested" "${out}" "(null assertion)")
if(EXISTS ${WORK}/sub/sub)
  message(FATAL_ERROR "the prefix was applied twice")
endif()

# label save, replace on a full disk (a file size limit) keeps the old file.
# (One observation, so that assert evaluates its condition.)
orvex_sh("trap '' XFSZ; ulimit -f 2;" [=[
set obs 1
label define small 1 "one"
label save small using lab, replace
label drop _all
local i = 1
while `i' <= 300 {
  label define big `i' "a rather long label number `i' to fill the file", add
  local i = `i' + 1
}
capture noisily label save big using lab, replace
assert _rc == 699
]=] rc out)
expect_eq("full disk: exit status" "${rc}" "0")
expect_contains("full disk: message" "${out}" "insufficient disk space\n")
expect_not_contains("full disk: no assert failed" "${out}" "assertion is false")
expect_not_contains("full disk: every assert tested" "${out}" "(null assertion)")
file(READ ${WORK}/lab.do labels)
expect_eq("old labels kept" "${labels}" "label define small 1 `\"one\"', modify\n")
file(GLOB leftovers ${WORK}/lab.do.*)
expect_eq("no temporary file left" "${leftovers}" "")
