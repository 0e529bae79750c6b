# exit at the top level refuses while the data have changed, unless clear.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

orvex_run("set obs 3\ngenerate x = _n\nexit\nversion\nexit, clear\nversion\n" rc out /q)
expect_eq("exit status" "${rc}" "0")
expect_contains("refused" "${out}" ". exit\nno; data in memory would be lost\nr(4);\n")
expect_contains("goes on after the refusal" "${out}" ". version\nversion 6.0\n")
expect_not_contains("ends at exit, clear" "${out}" ". exit, clear\n\n. version")

# Inside a do-file exit ends the do-file, whatever the data.
file(WRITE ${WORK}/e.do "set obs 2\ngenerate y = 1\nexit\nerror 5\n")
orvex_run("" rc out /q /e do e.do)
expect_eq("exit in a do-file" "${rc}" "0")
