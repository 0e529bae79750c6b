# The batch log is the run's own record: never the do-file being run, never
# written through a link left in its place, never opened again as a log.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)
file(REAL_PATH ${WORK} work)

# A do-file named like its batch log is refused before anything is written.
set(job "display \"hello\"\n")
file(WRITE ${WORK}/job.log "${job}")
orvex_run("" rc out /q /e do job.log)
expect_eq("exit status" "${rc}" "1")
# Each line of a start-up message is cut at 79 characters, so the name is
# whole only when the tree sits at a short path.
string(SUBSTRING "unable to open `${work}/job.log'" 0 79 first)
expect_contains("message" "${out}"
  "${first}\nthe batch log would overwrite the do-file to be run")
file(READ ${WORK}/job.log kept)
expect_eq("do-file kept" "${kept}" "${job}")
# The same file reached through do's default extension.
file(WRITE ${WORK}/step.do "${job}")
file(CREATE_LINK ${WORK}/step.do ${WORK}/step.log)
orvex_run("" rc out /q /e do step)
expect_eq("hard link: exit status" "${rc}" "1")
file(READ ${WORK}/step.do kept)
expect_eq("hard link: do-file kept" "${kept}" "${job}")

# A link planted where the log goes is replaced, not followed.
file(WRITE ${WORK}/target "keep me\n")
file(CREATE_LINK ${WORK}/target ${WORK}/planted.log SYMBOLIC)
file(WRITE ${WORK}/planted.do "display \"ran\"\n")
orvex_run("" rc out /q /e do planted.do)
expect_eq("planted link: exit status" "${rc}" "0")
file(READ ${WORK}/target target)
expect_eq("link target untouched" "${target}" "keep me\n")
if(IS_SYMLINK ${WORK}/planted.log)
  message(FATAL_ERROR "the batch log is still a link")
endif()
file(READ ${WORK}/planted.log log)
expect_contains("log written" "${log}" ". display \"ran\"\nran\n")

# log using on the batch log's own name is refused with every option, and
# the batch log keeps what came before and after.
# (One observation, so that assert evaluates its condition.)
file(WRITE ${WORK}/run1.do [=[
set obs 1
display "before"
capture log using run1, replace
assert _rc == 604
capture log using run1, append
assert _rc == 604
capture log using run1
assert _rc == 604
display "after"
]=])
orvex_run("" rc out /q /e do run1.do)
expect_eq("second log: exit status" "${rc}" "0")
file(READ ${WORK}/run1.log log)
expect_contains("before" "${log}" ". display \"before\"\nbefore\n")
expect_contains("after" "${log}" ". display \"after\"\nafter\n")
expect_not_contains("every assert tested" "${log}" "(null assertion)")
