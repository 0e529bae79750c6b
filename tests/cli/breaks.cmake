# Break (SIGINT) during a do-file stops it with --Break-- and r(1). The
# do-file loops until it is stopped, so the signal always finds it running;
# it is sent once the run has written its log, so its handler is in place.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

file(WRITE ${WORK}/long.do "local i 0\nwhile 1 {\n  local i = `i' + 1\n}\n")
file(WRITE ${WORK}/run.sh
  "${ORVEX} /q /e do long.do </dev/null & pid=$!\n"
  "while [ ! -s long.log ]; do sleep 0.05; done\n"
  "sleep 0.2\nkill -INT $pid\nwait $pid\necho \"status $?\"\n")
time_limit(_limit 60)
execute_process(COMMAND sh run.sh WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out TIMEOUT ${_limit})
expect_contains("exit status" "${out}" "status 1")
file(READ ${WORK}/long.log log)
expect_contains("break report" "${log}" "--Break--\nr(1);")
