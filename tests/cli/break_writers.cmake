# A Break while save, outsheet or outfile replaces a file, or while _predict
# fills a new variable: the command's code is the Break's (1), the file is
# the old one whole or the new one whole, the new variable is not there or
# is whole, the session goes on, and no temporary file stays behind. (A
# Break that comes after the command's last look at it is still captured
# as 1, though the command finished.) Each round runs its own session and
# sends one Break a moment after a marker line reaches the log (the log is
# written as the next command starts, so the signal finds that command
# running or done). A round whose command finished before the Break only
# checks that the file is the new one whole; a round whose command caught
# the Break checks the rest in the session, where no Break is then pending.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

set(nobs 1000000)

# The data: nobs observations; the old files hold their first 10.
orvex_run("set memory 200m\nset obs ${nobs}\ngenerate long id = _n\ngenerate double x = uniform()\ngenerate float y = 2 * x\nsave big\nkeep in 1/10\nsave small\noutsheet using small.csv\noutfile using small.raw\n"
  rc out /q)
expect_eq("making the data: exit status" "${rc}" "0")

file(WRITE ${WORK}/run.sh
  "cd \"$1\"\n\"$2\" /q <stdin.txt >out.txt 2>&1 & pid=$!\n"
  "until cat run.log 2>/dev/null | tr -d '\\r' | grep -qx MARK; do\n"
  "  kill -0 $pid 2>/dev/null || break\n"
  "  sleep 0.005\n"
  "done\n"
  "sleep $3\n"
  "kill -INT $pid 2>/dev/null\n"
  "wait $pid\necho \"status $?\"\n")

# The command of each kind, the file it replaces, and the lines that read
# that file back in the session (after a caught Break: the old 10 rows or
# the new ones, all of them).
set(cmd_save "save out, replace")
set(file_save out.dta)
set(old_save small.dta)
set(read_save "use out, clear\n")
set(cmd_outsheet "outsheet using out.csv, replace")
set(file_outsheet out.csv)
set(old_outsheet small.csv)
set(read_outsheet "insheet using out.csv, clear\n")
set(cmd_outfile "outfile using out.raw, replace")
set(file_outfile out.raw)
set(old_outfile small.raw)
set(read_outfile "drop _all\ninfile id x y using out.raw\n")
set(cmd_predict "_predict double p")

set(caught_any "")
foreach(kind save outsheet outfile predict)
  foreach(delay 0 0.02 0.05 0.1)
    set(what "${kind}, Break ${delay} s after the marker")
    set(round ${WORK}/${kind}-${delay})
    file(MAKE_DIRECTORY ${round}/tmp)
    file(COPY_FILE ${WORK}/big.dta ${round}/big.dta)
    set(pre "use big\n")
    if(kind STREQUAL "predict")
      set(pre "use big\nregress y x\n")
      set(after "assert id == _n\ncapture confirm variable p\nif _rc == 0 {\ncount if p >= .\nassert r(N) == 0\n}\n")
    else()
      file(COPY_FILE ${WORK}/${old_${kind}} ${round}/${file_${kind}})
      set(after "${read_${kind}}assert (_N == 10 | _N == ${nobs}) & id == _n\n")
    endif()
    file(WRITE ${round}/stdin.txt
      "set memory 200m\nlog using run.log, replace\n${pre}display \"MARK\"\n"
      "capture noisily ${cmd_${kind}}\nlocal rc = _rc\ndisplay \"RC=`rc'\"\n"
      "if `rc' == 1 {\n${after}display \"CHECKED\"\n}\n"
      "display \"typed after\"\n")
    time_limit(_limit 120)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TEMP=${round}/tmp sh ${WORK}/run.sh ${round} ${ORVEX} ${delay}
      OUTPUT_VARIABLE status TIMEOUT ${_limit})
    file(READ ${round}/out.txt out)
    string(REPLACE "\r" "" out "${out}")
    expect_every_assert_tested("${what}" "${out}")
    expect_eq("${what}: exit status" "${status}" "status 0\n")
    expect_contains("${what}: the session goes on" "${out}" ". display \"typed after\"\ntyped after\n")
    if(out MATCHES "\nRC=1\n")
      set(caught_any "${caught_any} ${kind}")
      expect_contains("${what}: checked" "${out}" "\nCHECKED\n")
    elseif(out MATCHES "\nRC=0\n")
      if(NOT kind STREQUAL "predict")
        # Finished before the Break: the new file is whole.
        file(REMOVE ${round}/check.log)
        file(WRITE ${round}/check.do "set memory 200m\n${read_${kind}}assert _N == ${nobs} & id == _n\n")
        execute_process(COMMAND ${ORVEX} /q /e do check.do WORKING_DIRECTORY ${round}
          RESULT_VARIABLE crc OUTPUT_QUIET ERROR_QUIET TIMEOUT ${_limit})
        file(READ ${round}/check.log clog)
        expect_every_assert_tested("${what}: reading the new file" "${clog}")
        expect_eq("${what}: the new file is whole (exit status)" "${crc}" "0")
      endif()
    else()
      message(FATAL_ERROR "${what}: the command gave neither 0 nor the Break's code\n${out}")
    endif()
    # Nothing but the session's own files: no temporary file, no stray
    # file beside the data.
    file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE ${round} ${round}/tmp/*)
    expect_eq("${what}: temporary files left" "${left}" "")
    file(GLOB here LIST_DIRECTORIES false RELATIVE ${round} ${round}/*)
    list(REMOVE_ITEM here big.dta stdin.txt out.txt run.log check.do check.log ${file_${kind}})
    expect_eq("${what}: stray files" "${here}" "")
  endforeach()
endforeach()
# outsheet of a million rows outlasts the first moments: a Break sent at
# once is always caught there, so the checks of a caught Break always run.
string(FIND "${caught_any}" "outsheet" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no Break landed inside outsheet (caught in:${caught_any})")
endif()
