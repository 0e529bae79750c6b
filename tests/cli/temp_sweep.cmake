# A session erases the temporary files of sessions that are no longer
# running: a session killed with its data preserved leaves its copy and
# marker until the next session starts. A session still running keeps its
# files, and a marker of another machine or of an unknown kind is left
# alone, as nothing proves that its session has ended.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(tmp ${WORK}/tmp)
set(priv ${tmp}/orvex-${uid})
file(MAKE_DIRECTORY ${priv})
file(CHMOD ${priv} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# Left by sessions that cannot be judged: instance 10 of another machine,
# instance 11 of a program that wrote no machine name.
file(WRITE ${priv}/OV_0a0000.tmp "host=elsewhere.invalid\npid=1\n")
file(WRITE ${priv}/OV_0a0001.tmp "copy")
file(WRITE ${priv}/OV_0b0000.tmp "O")
file(WRITE ${priv}/OVD0b0000.tmp "edit")
set(foreign OVD0b0000.tmp OV_0a0000.tmp OV_0a0001.tmp OV_0b0000.tmp)

# The first session preserves its data and waits for input on a fifo; the
# script waits until the copy is there, runs a second session beside it,
# then kills the first and runs a third.
file(WRITE ${WORK}/second.txt "version\n")
file(WRITE ${WORK}/run.sh [=[
export LC_ALL=C
mkfifo in
ORVEX="$1"
"$ORVEX" /q <in >first.out 2>&1 & pid=$!
exec 3>in
printf 'set obs 3\ngenerate x = _n\npreserve\ndisplay "preserved"\n' >&3
n=0
while ! grep -q '^preserved' first.out; do
  n=$((n + 1)); [ $n -gt 1200 ] && break; sleep 0.05
done
"$ORVEX" /q <second.txt >second.out 2>&1
ls "$2" >during.txt
kill -9 $pid
wait $pid
exec 3>&-
"$ORVEX" /q <second.txt >third.out 2>&1
ls "$2" >after.txt
]=])
time_limit(_limit 90)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TEMP=${tmp} sh run.sh ${ORVEX} ${priv}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${_limit})
expect_eq("script" "${rc}" "0")
file(READ ${WORK}/first.out first)
expect_contains("the first session preserved" "${first}" "preserved")

# While the first runs, its marker and copy are kept (the second session,
# instance 1, erased its own files when it ended).
file(STRINGS ${WORK}/during.txt during)
foreach(f OV_000000.tmp OV_000001.tmp ${foreign})
  list(FIND during ${f} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${f} was erased while its session ran: ${during}")
  endif()
endforeach()
# The third erases every file of the killed session and its own.
file(STRINGS ${WORK}/after.txt after)
expect_eq("files after the first session was killed" "${after}" "${foreign}")
file(READ ${WORK}/third.out third)
expect_contains("the third session ran" "${third}" "version 6.0")
