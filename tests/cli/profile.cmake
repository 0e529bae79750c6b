# profile.do runs at start-up, before the first command line, which survives it.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

file(WRITE ${WORK}/profile.do "global greet hello\n")
file(WRITE ${WORK}/first.do "push $greet\n#review 1\n")
orvex_run("" rc out /q /e do first.do)
expect_eq("exit status" "${rc}" "0")
file(READ ${WORK}/first.log log)
expect_contains("profile announced" "${log}" "running ")
expect_contains("profile ran first" "${log}" "1 hello")
