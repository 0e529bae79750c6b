# A preserved copy that cannot be read back ends the program, naming the
# copy: the copy stays on disk and use reads every observation back. Here
# the automatic restore at the end of a program finds the heap filled with
# globals, with no room left for the preserved observations.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

file(MAKE_DIRECTORY ${WORK}/tmp)
set(fill "local a \"0123456789\"\nlocal i 1\nwhile `i' <= 6 {\n  local a \"`a'`a'\"\n  local i = `i' + 1\n}\nlocal rc 0\nwhile `rc' == 0 {\n  local i = `i' + 1\n  capture global g`i' \"`a'\"\n  local rc = _rc\n}\n")
orvex_do(shrink "set memory 150k\nset obs 3000\ngenerate long id = _n\ngenerate double x = _n / 7\nprogram define shrink\n  preserve\n  drop in 1/2000\n${fill}end\ncapture shrink\ndisplay \"not reached\"\n"
  rc log TEMP=${WORK}/tmp)
expect_eq("exit status" "${rc}" "2")
expect_contains("the exit message" "${log}" "Error--Orvex Exiting:")
expect_not_contains("the run went on" "${log}" "not reached")
# A line longer than the output's width goes on after "> " on the next.
string(REPLACE "\n> " "" log "${log}")
if(NOT log MATCHES "\n2 ([^\n]*OV_[^\n]*\\.tmp)\n")
  message(FATAL_ERROR "no copy named in:\n${log}")
endif()
set(copy "${CMAKE_MATCH_1}")
if(NOT EXISTS "${copy}")
  message(FATAL_ERROR "the copy named, ${copy}, is not on disk")
endif()
orvex_run("use \"${copy}\"\nassert _N == 3000 & id == _n & x == id / 7\ndisplay \"read back\"\n" rc out /q)
expect_eq("use of the copy: exit status" "${rc}" "0")
expect_not_contains("use of the copy: a check failed" "${out}" "r(")
expect_contains("use of the copy: the checks ran" "${out}" "\nread back\n")
