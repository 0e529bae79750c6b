# A copy of the data that a session keeps as it ends (a preserved copy it
# could not restore, named with the exit status 2) stays on disk through the
# sessions that follow, whatever they do with their own temporary files:
# restore, a do-file's end, tempfiles erased at exit, and the sweep of a
# session killed with the copy beside its own files. Those sessions still
# erase every file they made themselves.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(tmp ${WORK}/tmp)
set(priv ${tmp}/orvex-${uid})
file(MAKE_DIRECTORY ${tmp})
set(env --unset=TEMP TMPDIR=${tmp})

# The session that keeps its copy: 6,000 observations preserved by a
# program that drops them and fills the heap with globals, so that the
# restore at the program's end finds no room.
set(keep_do [=[
set memory 400k
set obs 6000
generate long id = _n
generate double x = _n / 7
program define fillup
  preserve
  drop _all
  local a "0123456789"
  local i 1
  while `i' <= 6 {
    local a "`a'`a'"
    local i = `i' + 1
  }
  local rc 0
  while `rc' == 0 {
    local i = `i' + 1
    capture global g`i' "`a'"
    local rc = _rc
  }
end
fillup
display "not reached"
]=])

# keep_copy(<var>): runs that session in a temporary folder of its own; the
# name of the copy it kept.
function(keep_copy var)
  file(REMOVE_RECURSE ${tmp})
  file(MAKE_DIRECTORY ${tmp})
  orvex_do(keep "${keep_do}" rc log ${env})
  expect_eq("the keeping session's exit status" "${rc}" "2")
  string(REPLACE "\n> " "" log "${log}")
  if(NOT log MATCHES "\n2 ([^\n]*OV_[^\n]*\\.tmp)\n")
    message(FATAL_ERROR "no copy named in:\n${log}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# session(<stdin text> <output var>): a console session in that folder.
function(session input out_var)
  file(WRITE ${WORK}/session.txt "${input}")
  time_limit(_limit 60)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${ORVEX} /q
    WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/session.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  expect_eq("session exit status" "${_rc}" "0")
  expect_not_contains("session failed a command" "${_out}${_err}" "r(")
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

# check_copy(<variant> <copy>): the copy is the only file left in the
# folder, and use reads every observation back from it.
function(check_copy variant copy)
  file(GLOB left RELATIVE ${priv} ${priv}/*)
  get_filename_component(name "${copy}" NAME)
  expect_eq("${variant}: files left" "${left}" "${name}")
  orvex_run("use \"${copy}\"\nassert _N == 6000 & id == _n & x == id / 7\ndisplay \"read back\"\n" rc out /q)
  expect_eq("${variant}: use of the copy" "${rc}" "0")
  expect_not_contains("${variant}: a check failed" "${out}" "r(")
  expect_contains("${variant}: the checks ran" "${out}" "\nread back\n")
endfunction()

set(data "set obs 3\ngenerate y = _n\n")

# preserve and restore typed, in a larger data area.
keep_copy(copy)
session("set memory 2m\n${data}preserve\nreplace y = 0\nrestore\nassert y == _n\n" out)
check_copy("preserve and restore" "${copy}")

# A do-file that preserves and restores, then one whose end restores: the
# copy is there after both while the session runs.
keep_copy(copy)
file(WRITE ${WORK}/twice.do "preserve\nreplace y = 0\nrestore\n")
file(WRITE ${WORK}/atend.do "preserve\nreplace y = 0\n")
session("${data}do twice.do\ndo atend.do\nassert y == _n\nconfirm file \"${copy}\"\ndisplay \"still there\"\n" out)
expect_contains("do-files: the copy while the session ran" "${out}" "\nstill there\n")
check_copy("do-files" "${copy}")

# Two temporary files written, erased at exit.
keep_copy(copy)
session("${data}tempfile a b\nsave \"`a'\"\nsave \"`b'\"\nconfirm file \"`b'\"\nexit, clear\n" out)
check_copy("tempfiles" "${copy}")

# A session killed with its data preserved and a tempfile written: the next
# session's start erases what it left, but the copy.
keep_copy(copy)
file(WRITE ${WORK}/killed.sh [=[
export LC_ALL=C
mkfifo in
"$1" /q <in >killed.out 2>&1 & pid=$!
exec 3>in
printf 'set obs 3\ngenerate y = _n\npreserve\ntempfile t\nsave "`t'"'"'"\ndisplay "ready"\n' >&3
n=0
while ! grep -q '^ready' killed.out; do
  n=$((n + 1)); [ $n -gt 1200 ] && break; sleep 0.05
done
ls "$2" >during.txt
kill -9 $pid
wait $pid
exec 3>&-
printf 'version\n' | "$1" /q >next.out 2>&1
]=])
time_limit(_limit 90)
file(REMOVE ${WORK}/in)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} sh killed.sh ${ORVEX} ${priv}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
expect_eq("kill script" "${rc}" "0")
file(STRINGS ${WORK}/during.txt during)
list(LENGTH during n)
if(n LESS 4)
  message(FATAL_ERROR "the killed session had not made its files: ${during}")
endif()
file(READ ${WORK}/next.out next)
expect_contains("the next session ran" "${next}" "version 6.0")
check_copy("killed session" "${copy}")
