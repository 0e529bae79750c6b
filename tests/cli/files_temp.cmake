# Temporary files live in a directory private to the user, and the
# instance's marker file is erased when the program ends.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)

# Runs the program with TEMP and TMPDIR set as given.
function(run_with temp tmpdir rc_var out_var)
  file(WRITE ${WORK}/stdin.txt "version\n")
  time_limit(_limit 60)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TEMP=${temp} TMPDIR=${tmpdir} ${ORVEX} /q
    WORKING_DIRECTORY ${WORK}
    INPUT_FILE ${WORK}/stdin.txt
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

function(expect_private_and_holding dir want)
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "${dir} was not made")
  endif()
  execute_process(COMMAND stat -c %a ${dir} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  expect_eq("mode of ${dir}" "${mode}" "700")
  file(GLOB left RELATIVE ${dir} ${dir}/*)
  expect_eq("files left in ${dir}" "${left}" "${want}")
endfunction()

set(tmp ${WORK}/tmp)
set(priv ${tmp}/orvex-${uid})
file(MAKE_DIRECTORY ${tmp})

# A normal session leaves nothing behind.
run_with(${tmp} /nonexistent rc out)
expect_eq("exit status" "${rc}" "0")
expect_contains("ran" "${out}" "version 6.0")
expect_private_and_holding(${priv} "")

# A marker that does not show that its copy has ended (here one that names
# no machine) keeps its number taken; the new copy takes the next number
# and erases only its own marker.
file(WRITE ${priv}/OV_000000.tmp "x")
run_with(${tmp} /nonexistent rc out)
expect_eq("exit status" "${rc}" "0")
expect_private_and_holding(${priv} "OV_000000.tmp")

# A TEMP that cannot be used gives way to TMPDIR.
set(tmp2 ${WORK}/tmp2)
file(MAKE_DIRECTORY ${tmp2})
run_with(${WORK}/missing ${tmp2} rc out)
expect_eq("exit status" "${rc}" "0")
expect_private_and_holding(${tmp2}/orvex-${uid} "")

# A session that ends with data preserved erases the copy with its other
# temporary files.
set(tmp3 ${WORK}/tmp3)
set(priv3 ${tmp3}/orvex-${uid})
file(MAKE_DIRECTORY ${tmp3})
set(ENV{TEMP} ${tmp3})
orvex_run("set obs 3\ngen x = 1\ntempfile t\nsave `t'\npreserve\nexit, clear\n" rc out /q)
expect_eq("exit status, data preserved at exit" "${rc}" "0")
expect_private_and_holding(${priv3} "")

# Files under the next temporary names that this session did not make (the
# first a copy of data, the second a link to nothing) are passed over: the
# next session preserves, restores and copies with text as if they were not
# there, erases its own files when it ends, and leaves them.
file(WRITE ${priv3}/OV_000001.tmp "left")
file(CREATE_LINK ${priv3}/nowhere ${priv3}/OV_000002.tmp SYMBOLIC)
file(WRITE ${WORK}/lines.txt "one\r\ntwo\r\n")
orvex_run([=[
set obs 3
gen x = _n
preserve
replace x = 0
restore
assert x == _n
preserve
drop x
restore
assert x == _n
copy lines.txt copied.txt, text replace
]=] rc out /q)
expect_eq("exit status of the second session" "${rc}" "0")
expect_not_contains("second session" "${out}" "r(6")
file(READ ${WORK}/copied.txt copied)
expect_contains("copy, text" "${copied}" "two")
expect_private_and_holding(${priv3} "OV_000001.tmp;OV_000002.tmp")
