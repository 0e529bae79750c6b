# A Break during the post that writes the buffered observations: the write
# is finished, post reports the Break, and the postfile stays open, so a
# program that goes on posting loses nothing. A Break during postclose
# closes the file with every observation in it. The Break is raised by a
# preloaded library (BREAK_IN_READ) at the first read of each results file,
# which the write of its buffer makes.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

file(WRITE ${WORK}/stdin.txt
  "postfile pf a b using pst, replace every(2)\n"
  "post pf (1) (2)\npost pf (3) (4)\n"
  "post pf (5) (6)\n"
  "display \"after the Break\"\n"
  "capture post pf (7) (8)\ndisplay \"post \" _rc\n"
  "postfile pq x using pq, replace\npost pq (1)\n"
  "postclose pq\n"
  "capture post pq (2)\ndisplay \"closed \" _rc\n"
  "capture postclose pf\ndisplay \"postclose \" _rc\n"
  "use pst, clear\nassert _N == 4\nassert a == 2 * _n - 1 & b == a + 1\n"
  "use pq, clear\nassert _N == 1 & x == 1\n"
  "display \"done\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=${BREAK_IN_READ}
    ORVEX_BREAK_FILE=pst.dta:pq.dta ORVEX_BREAK_AT=0 ${ORVEX} /q
  WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/stdin.txt
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
set(out "${out}${err}")
expect_every_assert_tested("break_post" "${out}")
expect_eq("exit status" "${rc}" "0")
expect_contains("the post that wrote reports the Break" "${out}"
  ". post pf (5) (6)\n--Break--\nr(1);\n")
expect_contains("postclose reports the Break" "${out}" ". postclose pq\n--Break--\nr(1);\n")
expect_contains("the postfile goes on" "${out}" "\npost 0\n")
expect_contains("postclose closed the file" "${out}" "\nclosed 111\n")
expect_contains("and the first postfile closes" "${out}" "\npostclose 0\n")
expect_not_contains("a check failed" "${out}" "r(9)")
expect_contains("the session's end" "${out}" "\ndone\n")
