# A Break during sort leaves the observations either in the order they had,
# with the sort key they had, or sorted with the new key: never part-sorted.
# Rounds of 4,000,000 observations sorted by id and then, captured, by a
# uniform x; each round's Break is sent a random moment after the sort by x
# has started (a marker line reaches the log as that command starts). After
# every round the order is checked against the key. A Break caught by the
# sort leaves no Break pending, so the check of that round always runs.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

set(rounds 8)
math(EXPR half "${rounds} / 2")

# The driver: for each marker:delay given, waits until the marker stands in
# the log (whose lines end in CR LF), waits the delay and sends a Break.
file(WRITE ${WORK}/run.sh
  "\"$1\" /q <stdin.txt >out.txt 2>&1 & pid=$!\n"
  "shift\n"
  "for md in \"$@\"; do\n"
  "  m=\${md%%:*}\n"
  "  until cat run.log 2>/dev/null | tr -d '\\r' | grep -qx \"$m\"; do\n"
  "    kill -0 $pid 2>/dev/null || break 2\n"
  "    sleep 0.01\n"
  "  done\n"
  "  sleep \${md#*:}\n"
  "  kill -INT $pid\n"
  "done\n"
  "wait $pid\necho \"status $?\"\n")

file(WRITE ${WORK}/round.do
  "sort id\n"
  "display \"SORT\" \"`1'\"\n"
  "capture sort x\n"
  "display \"RC`1'=\" _rc\n")

# The order the key names holds: id's (as before the sort) or x's.
set(check "local key : sortedby\nassert (\"`key'\" == \"id\" & id == _n) | (\"`key'\" == \"x\" & (_n == 1 | x >= x[_n-1]))\n")
set(lines "log using run.log, replace\nset memory 160m\nset obs 4000000\ngenerate double x = uniform()\ngenerate long id = _n\n")
set(breaks "")
foreach(k RANGE 1 ${rounds})
  # A random moment: in the first half of the rounds within 0.1 s of the
  # start, which every sort of x outlasts; in the others up to 0.5 s, which
  # may fall after its end.
  string(RANDOM LENGTH 2 ALPHABET 0123456789 ms)
  if(k GREATER half)
    string(RANDOM LENGTH 1 ALPHABET 01234 tenths)
  else()
    set(tenths 0)
  endif()
  string(APPEND lines "do round.do ${k}\n${check}display \"OK\" \"${k}\"\n")
  list(APPEND breaks "SORT${k}:0.${tenths}${ms}")
endforeach()
string(APPEND lines "display \"typed after\"\n")
file(WRITE ${WORK}/stdin.txt "${lines}")

time_limit(_limit 240)
execute_process(COMMAND sh run.sh ${ORVEX} ${breaks} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE status TIMEOUT ${_limit})
file(READ ${WORK}/out.txt out)
set(what "Breaks ${breaks}")
expect_every_assert_tested("${what}" "${out}")
expect_eq("${what}: exit status" "${status}" "status 0\n")
expect_not_contains("${what}: an order check failed" "${out}" "r(9)")
expect_contains("${what}: the session goes on" "${out}" ". display \"typed after\"\ntyped after\n")
# Every round whose Break the sort caught was checked.
set(caught 0)
foreach(k RANGE 1 ${rounds})
  string(FIND "${out}" "\nRC${k}=1\n" at)
  if(NOT at EQUAL -1)
    math(EXPR caught "${caught} + 1")
    expect_contains("${what}: round ${k} checked" "${out}" "\nOK${k}\n")
  endif()
endforeach()
if(caught EQUAL 0)
  message(FATAL_ERROR "${what}: no Break landed inside a sort\n${out}")
endif()
