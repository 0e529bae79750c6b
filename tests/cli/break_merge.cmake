# A Break while append or merge reads the using file leaves the data in
# memory exactly as they were: observations, variables, the types and
# formats of the variables the using file would have widened, values, sort
# key and changed flag (values that update replaced too); no type change
# is reported, as none stays. The Break is raised by a preloaded library
# (BREAK_IN_READ) halfway through the using file, so it lands inside the
# read on any machine.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

file(MAKE_DIRECTORY ${WORK}/tmp)

# The master: 10 observations, byte x (the key) and str3 s left-aligned,
# sorted by x, read from its file so that it has not changed. The using
# files: 300,000 observations with int x, str12 s and a variable of their own.
orvex_run("set memory 64m\nset obs 10\ngenerate byte x = _n\ngenerate str3 s = \"s\" + string(_n)\nformat s %-3s\nsort x\nsave m\ndrop _all\nset obs 300000\ngenerate int x = _n\ngenerate str12 s = \"using\"\ngenerate long z = _n\nsort x\nsave u1\nsave u2\nsave u3\n"
  rc out /q)
expect_eq("making the files: exit status" "${rc}" "0")
file(SIZE ${WORK}/u1.dta size)
math(EXPR at "${size} / 2")

set(check "quietly describe\nassert r(N) == 10 & r(k) == 2 & r(changed) == 0\nlocal t : type x\nlocal u : type s\nlocal f : format s\nlocal k : sortedby\nassert \"`t' `u' `f' `k'\" == \"byte str3 %-3s x\"\nassert x == _n & s == \"s\" + string(_n)\n")
file(WRITE ${WORK}/stdin.txt "set memory 64m\nuse m\nappend using u1\n${check}merge x using u2\n${check}merge x using u3, update replace\n${check}display \"checked\"\n")
time_limit(_limit 60)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TEMP=${WORK}/tmp ASAN_OPTIONS=verify_asan_link_order=0
    LD_PRELOAD=${BREAK_IN_READ} ORVEX_BREAK_FILE=u1.dta:u2.dta:u3.dta ORVEX_BREAK_AT=${at} ${ORVEX} /q
  WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/stdin.txt
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
set(out "${out}${err}")
expect_every_assert_tested("append and merge" "${out}")
expect_eq("exit status" "${rc}" "0")
string(REGEX MATCHALL "--Break--\nr\\(1\\)" breaks "${out}")
list(LENGTH breaks n)
expect_eq("Breaks reported: ${out}" "${n}" "3")
expect_not_contains("a check failed" "${out}" "r(9)")
expect_not_contains("a type change reported" "${out}" " now ")
expect_contains("the checks ran" "${out}" "\nchecked\n")
