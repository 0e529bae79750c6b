# log using with replace, append and noproc; log on, off and close.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

set(cmds "log using first\nlog using other\nversion\nlog off\nversion 5\nversion\nlog on\nlog close\n")
string(APPEND cmds "log using first\nlog using first, replace\nversion\nlog close\n")
string(APPEND cmds "log using first, append\npush x\nlog close\n")
string(APPEND cmds "log using first, replace append\nlog close\nlog\nlog on off\n")
string(APPEND cmds "log using second, noproc\nversion\nlog close\n")
orvex_run("${cmds}" rc out /q)
expect_eq("exit status" "${rc}" "0")
expect_contains("already open" "${out}" "log file already open\nr(604);")
# The message names the full path, so it may wrap at the line width.
if(NOT out MATCHES "\\. log using first\nfile ([^\n]*\n)+r\\(602\\);\n\n\\. log using first, replace")
  message(FATAL_ERROR "exists: no r(602) after the second log using first:\n${out}")
endif()
expect_contains("both options" "${out}" "append invalid\nr(198);")
expect_contains("no log" "${out}" "no log file open\nr(606);")
expect_contains("two words" "${out}" "on invalid\nr(198);")

file(READ ${WORK}/first.log log)
# Log lines end with CR LF.
expect_file_bytes("replaced then appended" ${WORK}/first.log ". version\r\nversion 5.0\r\n")
expect_file_bytes("appended" ${WORK}/first.log ". push x\r\n")
expect_not_contains("off leaves output out" "${log}" "version 5.00")

# With noproc only the typed command lines are logged.
file(READ ${WORK}/second.log log2)
expect_file_bytes("typed line" ${WORK}/second.log "version\r\n")
expect_not_contains("no output" "${log2}" "version 6.0")
