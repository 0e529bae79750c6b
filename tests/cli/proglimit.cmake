# A program of 3501 lines is stored; one of 3502 lines is refused with 1000,
# and none of its lines runs as a command.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

string(REPEAT " p\n" 3501 body)
file(WRITE ${WORK}/ok.do "program define big\n${body}end\nprogram dir\n")
orvex_run("" rc out /q /e do ok.do)
expect_eq("3501 lines" "${rc}" "0")
file(READ ${WORK}/ok.log log)
expect_contains("stored" "${log}" "big ")

file(WRITE ${WORK}/toolong.do "program define big\n${body} p\nend\n#review 1\n")
orvex_run("" rc out /q /e do toolong.do)
expect_eq("3502 lines" "${rc}" "255")
file(READ ${WORK}/toolong.log log)
expect_contains("refused" "${log}" "system limit exceeded - see manual\nr(1000);")
