# The proxy password never shows in the echo, the log or the history.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

orvex_run("log using typed\nset httpproxypw hunter2\n#review 2\nlog close\n" rc out /q)
expect_not_contains("echo" "${out}" "hunter2")
expect_contains("masked echo" "${out}" ". set httpproxypw ********\n")
expect_contains("masked history" "${out}" "2 set httpproxypw ********\n")
file(READ ${WORK}/typed.log log)
expect_not_contains("log" "${log}" "hunter2")

file(WRITE ${WORK}/pw.do "set httpproxypw hunter2\n")
orvex_run("" rc out /q /e do pw.do)
file(READ ${WORK}/pw.log log)
expect_not_contains("do-file echo" "${log}" "hunter2")
expect_contains("masked do-file echo" "${log}" ". set httpproxypw ********\n")
