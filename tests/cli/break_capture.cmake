# A Break inside capture, in do-files typed at the console: a Break in a
# captured block skips the rest of the block, which is still read to its
# closing brace, and capture gives code 1; a Break that lands inside a
# captured command gives code 1 also when the command runs to its end, and
# never 0. Each Break is sent once a marker line has reached the log, while
# the command it is meant for runs: the log is written as the next command
# starts, so after the marker the signal finds that command running.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# The driver types the session's lines, then, for each marker given, waits
# until that line stands in the log (whose lines end in CR LF) and sends a
# Break.
file(WRITE ${WORK}/run.sh
  "\"$1\" /q <stdin.txt >out.txt 2>&1 & pid=$!\n"
  "shift\n"
  "for m in \"$@\"; do\n"
  "  until cat run.log 2>/dev/null | tr -d '\\r' | grep -qx \"$m\"; do\n"
  "    kill -0 $pid 2>/dev/null || break 2\n"
  "    sleep 0.02\n"
  "  done\n"
  "  kill -INT $pid\n"
  "done\n"
  "wait $pid\necho \"status $?\"\n")

# break_session(<typed lines> <out var> <marker>...): runs the lines after
# opening the log, with a Break at each marker; the output is the console's.
function(break_session lines out_var)
  file(WRITE ${WORK}/stdin.txt "log using run.log, replace\n${lines}display \"typed after\"\n")
  file(REMOVE ${WORK}/run.log)
  time_limit(_limit 120)
  execute_process(COMMAND sh run.sh ${ORVEX} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE _status TIMEOUT ${_limit})
  file(READ ${WORK}/out.txt _out)
  expect_every_assert_tested("break_capture" "${_out}")
  expect_eq("exit status" "${_status}" "status 0\n")
  expect_not_contains("a check failed" "${_out}" "r(9)")
  expect_contains("the next typed line runs" "${_out}" ". display \"typed after\"\ntyped after\n")
  set(${out_var} "${_out}" PARENT_SCOPE)
endfunction()

# A captured block broken during a sleep: the lines after the sleep, a
# nested block and a while among them, are read but none runs; capture
# gives 1 and the do-file goes on after the block. The marker comes before
# the block, whose own output capture hides.
foreach(prefix "capture" "capture noisily")
  file(WRITE ${WORK}/block.do
    "set obs 3\ngenerate x = 1\n"
    "display \"B\" \"0\"\n"
    "${prefix} {\n"
    "  display \"A\" \"1\"\n"
    "  sleep 100000\n"
    "  replace x = 2\n"
    "  display \"A\" \"2\"\n"
    "  if 1 {\n    display \"A\" \"3\"\n  }\n"
    "  while _N == 3 {\n    display \"A\" \"4\"\n    drop in 1\n  }\n"
    "  display \"A\" \"5\"\n"
    "}\n"
    "display \"RC=\" _rc\n"
    "assert x == 1 & _N == 3\n"
    "display \"END\"\n")
  break_session("do block.do\n" out "B0")
  expect_contains("${prefix}: the code captured" "${out}" "\nRC=1\n")
  expect_contains("${prefix}: the do-file goes on" "${out}" "\nEND\n")
  foreach(line A2 A3 A4 A5)
    expect_not_contains("${prefix}: the rest of the block is skipped" "${out}" "\n${line}\n")
  endforeach()
  expect_not_contains("${prefix}: the block is read to its brace" "${out}" "unrecognized command")
endforeach()

# A long replace, captured, broken midway: replace runs to its end, so the
# data are the new state, but the Break is captured as 1, not 0.
file(WRITE ${WORK}/replace.do
  "set memory 120m\nset obs 3000000\ngenerate str20 s = \"a\"\n"
  "display \"MA\" \"RK\"\n"
  "capture replace s = s + substr(string(7 * _n, \"%12.0f\"), 2, 3) + string(sqrt(_n), \"%9.3f\")\n"
  "display \"RC=\" _rc\n"
  "count if s == \"a\"\n"
  "assert r(N) == 0 | r(N) == _N\n"
  "display \"END\"\n")
break_session("do replace.do\n" out "MARK")
expect_contains("replace: the code captured" "${out}" "\nRC=1\n")
expect_contains("replace: the do-file goes on" "${out}" "\nEND\n")

# While loops of captured commands, each ended by a Break: one that lands
# inside the captured command is captured as 1 and ends the loop through its
# condition; one that lands between commands stops the do-file. None is lost.
file(WRITE ${WORK}/loop.do
  "capture display\nlocal i 0\n"
  "display \"LOOP\" \"`1'\"\n"
  "while _rc == 0 & `i' < 1000000 {\n"
  "  capture local i = `i' + 1\n"
  "}\n"
  "display \"RC=\" _rc\n")
set(lines "")
set(markers "")
foreach(k RANGE 1 8)
  string(APPEND lines "do loop.do ${k}\n")
  list(APPEND markers "LOOP${k}")
endforeach()
break_session("${lines}" out ${markers})
expect_not_contains("loops: no Break lost" "${out}" "\nRC=0\n")
string(REGEX MATCHALL "\nRC=1\n" captured "${out}")
# (The ";" of "r(1);" would split a match in two list items.)
string(REGEX MATCHALL "end of do-file\n--Break--\nr\\(1\\)" stopped "${out}")
list(LENGTH captured n_captured)
list(LENGTH stopped n_stopped)
math(EXPR n "${n_captured} + ${n_stopped}")
expect_eq("loops: every Break ended its loop" "${n}" "8")
